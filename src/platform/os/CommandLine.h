// Windows command lines on this workstation. The suite builds command lines as one text, the
// way its programs were started on Windows; here that text is cut into the program and its
// arguments by the same rules Windows applies (CommandLineToArgvW), so a program receives
// exactly the arguments it would have received there, and no shell ever reads the text.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::os {

/// Splits a Windows command line into argv, element 0 being the program.
///
/// The program is the text up to the next double quote when the line starts with one,
/// otherwise up to the first blank or tab; no other rule applies to it. In the arguments that
/// follow, blanks and tabs outside quotes separate; a double quote opens or closes a quoted
/// part and is removed; 2n backslashes before a quote give n backslashes (the quote keeps its
/// meaning), 2n+1 give n backslashes and a literal quote; backslashes elsewhere are literal.
/// Inside a quoted part, a run of quotes counts with the opening one: every third quote is a
/// literal quote and leaves the quoted part, so "a""b" gives a"b and """" gives ".
/// An empty line gives an empty list.
QStringList SplitCommandLine(const QString& command_line);

}  // namespace platform::os

// The 79 x 79 picture at the right of the update window.
#pragma once

#include <QPixmap>

namespace updater {

QPixmap UpdateWindowPicture();

}  // namespace updater

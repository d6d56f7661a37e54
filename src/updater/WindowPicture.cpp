/*
 * Paints the update window's picture: a pale disc under a navy ring broken at top and bottom, with
 * an arrowhead in each break.
 */
#include "updater/WindowPicture.h"

#include <QPainter>
#include <QPainterPath>

namespace updater {

// Two arrows chasing each other around a disc: "bringing up to date".
QPixmap UpdateWindowPicture() {
  QPixmap picture(79, 79);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE8, 0xEE, 0xF8));
  p.drawEllipse(QRectF(4.5, 4.5, 70, 70));
  const QColor navy(0x00, 0x00, 0x80);
  p.setPen(QPen(navy, 7, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(19.5, 19.5, 40, 40);
  // Angles are in sixteenths of a degree, counterclockwise from three o'clock. The arcs span
  // 100°–250° and 280°–430°, leaving gaps centred on 90° and 270° for the heads.
  p.drawArc(ring, 100 * 16, 150 * 16);
  p.drawArc(ring, 280 * 16, 150 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(navy);
  QPainterPath head;
  head.moveTo(39.5 - 2, 10);
  head.lineTo(39.5 + 10, 19.5);
  head.lineTo(39.5 - 2, 29);
  head.closeSubpath();
  p.drawPath(head);
  QPainterPath tail;
  tail.moveTo(39.5 + 2, 50);
  tail.lineTo(39.5 - 10, 59.5);
  tail.lineTo(39.5 + 2, 69);
  tail.closeSubpath();
  p.drawPath(tail);
  return picture;
}

}  // namespace updater

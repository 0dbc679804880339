/*
 * Paints a sunken panel as two parts split at percent_ of the contents width. The text is drawn
 * once per part, each time clipped to that part and in a different colour, so the characters
 * change colour exactly at the split.
 */
#include "uiext/progress_label.h"

#include <QPainter>

ProgressLabel::ProgressLabel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // One text line plus both frame borders and 4 pixels of spacing.
  setMinimumHeight(fontMetrics().height() + 2 * frameWidth() + 4);
}

void ProgressLabel::SetText(const QString& text) {
  text_ = text;
  update();
}

void ProgressLabel::SetPercent(int percent) {
  percent_ = percent;
  // Unlike SetText, which schedules a paint, this paints immediately so progress shows even while
  // the caller keeps the event loop busy.
  repaint();
}

void ProgressLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect area = contentsRect();
  // Example: for a 200-pixel contents width at 30 %, split is 60, so done covers x 0–59 and rest
  // covers x 60–199.
  const int split = area.width() * percent_ / 100;
  const QRect done(area.left(), area.top(), split, area.height());
  const QRect rest(area.left() + split, area.top(), area.width() - split, area.height());
  const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;

  painter.fillRect(rest, palette().button());
  painter.setClipRect(rest);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(area, flags, text_);

  // This replaces the earlier clip rather than intersecting with it, so the second text pass
  // covers only the done part.
  painter.setClipRect(done);
  painter.fillRect(done, palette().highlight());
  painter.setPen(palette().color(QPalette::HighlightedText));
  painter.drawText(area, flags, text_);
}

/*
 * A QLabel styled with the palette's link colour and an underline. SetLink stores a normalized URL
 * and uses it as the tooltip. A click or key press calls Navigate, which emits clicked and then
 * passes the URL to the replaceable opener.
 */
#include "uiext/static_link.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

CStaticLink::CStaticLink(QWidget* parent) : QLabel(parent), opener_(&QDesktopServices::openUrl) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setTextFormat(Qt::PlainText);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
  setPalette(pal);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

QUrl CStaticLink::NormalizedUrl(const QString& link) {
  QString trimmed = link.trimmed();
  if (trimmed.isEmpty()) return {};
  QUrl url(trimmed);
  if (url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + trimmed);
  return url;
}

void CStaticLink::SetLink(const QString& text, const QString& link) {
  setText(text);
  url_ = NormalizedUrl(link.isEmpty() ? text : link);
  setToolTip(url_.toString());
}

void CStaticLink::Navigate() {
  // An empty or unparsable link does nothing: no signal is emitted and the opener is not called.
  if (!url_.isValid() || url_.isEmpty()) return;
  emit clicked(url_);
  if (opener_) opener_(url_);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the label, so pressing and then dragging off it cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Navigate();
  QLabel::mouseReleaseEvent(event);
}

void CStaticLink::keyPressEvent(QKeyEvent* event) {
  // These keys are consumed here and not passed to QLabel, which only receives the other keys.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    Navigate();
  else
    QLabel::keyPressEvent(event);
}

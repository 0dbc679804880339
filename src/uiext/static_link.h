#pragma once
// A static text that looks like a hyperlink and opens its link when clicked
// (the About box's web address). A link without a scheme is taken as a web
// address.

#include <QLabel>
#include <QUrl>
#include <functional>

class CStaticLink : public QLabel {
  Q_OBJECT
 public:
  // Opens a URL; the default hands it to the desktop. Tests replace it.
  using Opener = std::function<bool(const QUrl&)>;

  explicit CStaticLink(QWidget* parent = nullptr);
  // Shows `text` and navigates to `link` (the text itself when link is empty).
  void SetLink(const QString& text, const QString& link = {});
  QUrl url() const { return url_; }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // "www.x.com" -> "http://www.x.com"; "mailto:..." and "http(s)://..." stay.
  static QUrl NormalizedUrl(const QString& link);

 signals:
  void clicked(const QUrl& url);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Navigate();
  QUrl url_;
  Opener opener_;
};

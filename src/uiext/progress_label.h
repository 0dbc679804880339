#pragma once
// A sunken text line that doubles as a progress bar: the text sits centred at
// the top; left of x = width * percent / 100 the control is filled with the
// highlight colour and the text drawn in the highlighted-text colour, right of
// it the button face with the normal text colour. 0 % is plain text, 100 % is
// fully highlighted.

#include <QFrame>
#include <QString>

class ProgressLabel : public QFrame {
  Q_OBJECT
 public:
  explicit ProgressLabel(QWidget* parent = nullptr);

  void SetText(const QString& text);
  QString text() const { return text_; }
  // Stores a percentage already limited to 0-100 and repaints at once.
  void SetPercent(int percent);
  int percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  int percent_ = 0;
};

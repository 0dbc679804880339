#pragma once
// The status window of one virtual port ("Virtual Port Status: COMn"): the
// session's status text, Rx and Tx counts, TCP port and options, refreshed
// every 500 ms while shown, and the port's log with Enable Logging, Clear and
// Save.... It holds the COM number, not the session: each refresh looks the
// port up again, and the window closes itself once the port is gone.

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace ports {
class PortStatus;
}

class PortStatusWindow : public QDialog {
  Q_OBJECT
 public:
  // `lookup` gives the port's status, or null once the port no longer exists.
  using Lookup = std::function<ports::PortStatus*(int com_number)>;
  PortStatusWindow(int com_number, Lookup lookup, QWidget* parent = nullptr);

  int com_number() const { return com_number_; }
  // The log as shown (CR LF line ends, bounded to ~1 MiB).
  const std::string& log_text() const { return log_text_; }
  // Writes the shown log to `path`: asks before overwriting; a failed write
  // reports "Unable to open the requested file." and leaves the old file whole.
  bool SaveLogTo(const std::string& path);
  // The counts as shown.
  QString rx_text() const;
  QString tx_text() const;
  // One refresh, as the timer does it.
  void Refresh();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnLogging(bool on);
  void OnClear();
  void OnSave();

  const int com_number_;
  const Lookup lookup_;
  QLabel* status_ = nullptr;
  QLabel* rx_ = nullptr;
  QLabel* tx_ = nullptr;
  QLabel* tcp_port_ = nullptr;
  QCheckBox* rfc2217_ = nullptr;
  QCheckBox* strict_baud_ = nullptr;
  QCheckBox* logging_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* save_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QTimer* timer_ = nullptr;
  std::string log_text_;
};

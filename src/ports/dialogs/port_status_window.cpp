/*
 * Builds and drives a per-port status dialog that polls the port's status object on a timer rather
 * than being notified. Each Refresh calls the lookup again and copies the counters and flags into
 * labels. It also appends newly logged text to the window's own bounded copy, log_text_, which
 * Clear and Save work on. The timer runs only between show and hide, and the window deletes itself
 * when closed, including when a refresh finds the port gone.
 */
#include "ports/dialogs/port_status_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/file_util.h"
#include "platform/prompt.h"
#include "ports/log_text.h"
#include "ports/port_status.h"
#include "ports/port_store.h"
#include "res/string_table.h"
#include "res/text_format.h"

namespace {

// Polling period of the timer that drives Refresh while the window is shown.
constexpr int kRefreshMs = 500;

// log_text_ and saved files keep CR LF line ends; only the widget gets bare LF, so the text shown
// and the text saved differ in line ends.
QString ForDisplay(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  return shown;
}

}  // namespace

PortStatusWindow::PortStatusWindow(int com_number, Lookup lookup, QWidget* parent)
    : QDialog(parent), com_number_(com_number), lookup_(std::move(lookup)) {
  setWindowTitle(tr("Virtual Port Status: %1").arg(QString::fromStdString(ports::ComName(com_number))));
  // With this attribute, the close() in Refresh destroys the window; the OK button only hides it,
  // keeping the window and its log for the next show.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout;
  status_ = new QLabel(this);
  rx_ = new QLabel("0", this);
  tx_ = new QLabel("0", this);
  tcp_port_ = new QLabel(this);
  for (QLabel* label : {status_, rx_, tx_, tcp_port_}) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(tr("Port Status:"), status_);
  form->addRow(tr("Rx Bytes:"), rx_);
  form->addRow(tr("Tx Bytes:"), tx_);
  form->addRow(tr("TCP Port:"), tcp_port_);
  rfc2217_ = new QCheckBox(tr("Using RFC 2217 Protocol"), this);
  strict_baud_ = new QCheckBox(tr("Using Strict Baudrate Emulation"), this);
  rfc2217_->setEnabled(false);
  strict_baud_->setEnabled(false);
  form->addRow(rfc2217_);
  form->addRow(strict_baud_);

  auto* group = new QGroupBox(tr("COM Port Log"), this);
  logging_ = new QCheckBox(tr("Enable Logging"), group);
  clear_ = new QPushButton(tr("Clear"), group);
  save_ = new QPushButton(tr("Save..."), group);
  log_ = new QPlainTextEdit(group);
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* log_buttons = new QHBoxLayout;
  log_buttons->addWidget(logging_);
  log_buttons->addStretch();
  log_buttons->addWidget(clear_);
  log_buttons->addWidget(save_);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addLayout(log_buttons);
  group_layout->addWidget(log_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group, 1);
  layout->addWidget(buttons);
  resize(560, 420);

  connect(buttons, &QDialogButtonBox::accepted, this, &QWidget::hide);
  connect(logging_, &QCheckBox::toggled, this, &PortStatusWindow::OnLogging);
  connect(clear_, &QPushButton::clicked, this, &PortStatusWindow::OnClear);
  connect(save_, &QPushButton::clicked, this, &PortStatusWindow::OnSave);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &PortStatusWindow::Refresh);

  // The checkbox starts from the port's current logging state, and OnLogging is called explicitly
  // because setChecked emits toggled only when the state changes, so the buttons would otherwise
  // stay as built.
  ports::PortStatus* status = lookup_(com_number_);
  logging_->setChecked(status && status->log.logging());
  OnLogging(logging_->isChecked());
}

void PortStatusWindow::showEvent(QShowEvent* event) {
  // Refresh runs once right away so the window does not show stale or empty values until the first
  // timer tick.
  QDialog::showEvent(event);
  Refresh();
  timer_->start(kRefreshMs);
}

void PortStatusWindow::hideEvent(QHideEvent* event) {
  // Lines logged while hidden wait in the session and appear at the next show.
  timer_->stop();
  QDialog::hideEvent(event);
}

void PortStatusWindow::Refresh() {
  ports::PortStatus* status = lookup_(com_number_);
  if (!status) {
    close();  // the port was deleted
    return;
  }
  status_->setText(QString::fromStdString(status->text()));
  rx_->setText(QString::number(static_cast<long long>(status->rx_count.load())));
  tx_->setText(QString::number(static_cast<long long>(status->tx_count.load())));
  tcp_port_->setText(QString::fromStdString(status->tcp_port));
  rfc2217_->setChecked(status->rfc2217.load());
  strict_baud_->setChecked(status->strict_baud.load());
  const std::string pending = status->log.TakePending();
  if (pending.empty()) return;
  // AppendBoundedLog may drop older text to stay within its bound. If the size grew by exactly the
  // pending length, nothing was dropped and only the new text is inserted; otherwise the widget is
  // reloaded from log_text_. E.g. 1000 bytes before and 200 pending give 1200 when nothing was
  // dropped.
  const size_t before = log_text_.size();
  ports::AppendBoundedLog(log_text_, pending);
  if (log_text_.size() == before + pending.size()) {
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(ForDisplay(pending));
  } else {
    log_->setPlainText(ForDisplay(log_text_));  // older lines were dropped
  }
  // Scrolls to the end after either path so the newest lines stay visible.
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

QString PortStatusWindow::rx_text() const { return rx_->text(); }
QString PortStatusWindow::tx_text() const { return tx_->text(); }

void PortStatusWindow::OnLogging(bool on) {
  // With the port gone only the buttons change; Clear and Save stay disabled while logging is off.
  if (ports::PortStatus* status = lookup_(com_number_)) status->log.SetLogging(on);
  clear_->setEnabled(on);
  save_->setEnabled(on);
}

void PortStatusWindow::OnClear() {
  // Clears only the window's copy and the widget; the port's log is not touched here.
  log_text_.clear();
  log_->clear();
}

void PortStatusWindow::OnSave() {
  platform::FileDialogRequest request;
  request.title = res::LoadText(res::kIdsSaveComPortLog);
  request.filter = "Text files (*.txt);;All files (*)";
  // The suggested name joins the COM name and a fixed suffix, e.g. COM7PrtLog.txt when ComName
  // gives COM7.
  request.initial_path = ports::ComName(com_number_) + "PrtLog.txt";
  request.confirm_overwrite = false;  // SaveLogTo asks
  if (auto path = platform::CurrentPrompt().SaveFileName(request)) SaveLogTo(*path);
}

bool PortStatusWindow::SaveLogTo(const std::string& path) {
  platform::Prompt& prompt = platform::CurrentPrompt();
  const std::string title = windowTitle().toStdString();
  // Any answer other than Yes leaves the existing file as it is and returns false without writing.
  if (platform::PathExists(path)) {
    const std::string question = res::FormatText(res::LoadText(res::kIdsFileAlreadyExistsOverwriteFile), {path});
    if (prompt.MessageBox(question, title, platform::Buttons::YesNo, platform::Icon::Question) != platform::Answer::Yes)
      return false;
  }
  // Saves log_text_, the window's copy with CR LF line ends, not the widget's text.
  if (ports::SaveLogText(path, log_text_)) return true;
  prompt.MessageBox(res::LoadText(res::kIdsUnableToOpenTheRequested), title, platform::Buttons::Ok,
                    platform::Icon::Warning);
  return false;
}

/*
 * Shows a modal-looking progress dialog and runs the waits behind it: Show and Hide nest by a
 * counter, so only the outermost pair disables, enables and shows, while SetText and SetProgress
 * feed the label or, when forwarding, post texts to the status target instead. WaitForMessage
 * pumps events and polls atomic flags that OnMessage sets on the dialog's thread after Post queues
 * a message there. Cancel, Esc and the close button only set the cancelled flag. The dialog shows
 * itself only when a wait runs past kShowAfterMs, and it hides again only when it was the one that
 * showed itself.
 */
#include "app/please_wait_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <thread>

#include "frame/frame_messages.h"
#include "res/string_table.h"
#include "uiext/progress_label.h"

namespace {

constexpr char kTitle[] = "Please Wait";
constexpr char kCancelText[] = "&Cancel";
constexpr auto kPassPause = std::chrono::milliseconds(10);
// 184 x 47 dialog units at the usual 1.5 pixels per unit.
constexpr int kWidth = 276;
constexpr int kHeight = 70;

}  // namespace

// status_target_ falls back to the main window when that window is a MessageTarget; when neither
// is available it stays null, and forwarded texts are then dropped.
PleaseWaitDialog::PleaseWaitDialog(QWidget* main_window, bool forwarding, platform::MessageTarget* status_target,
                                   platform::TickSource ticks)
    // No Qt parent: disabling the parent while the dialog is up must not disable the dialog.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      forwarding_(forwarding),
      main_window_(main_window),
      status_target_(status_target ? status_target : dynamic_cast<platform::MessageTarget*>(main_window)),
      ticks_(std::move(ticks)),
      label_(new ProgressLabel(this)),
      cancel_(new QPushButton(QString::fromLatin1(kCancelText), this)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setFixedSize(kWidth, kHeight);
  // The wait cursor covers the dialog, but the button gets the arrow so that it still looks
  // clickable.
  setCursor(Qt::WaitCursor);
  cancel_->setCursor(Qt::ArrowCursor);
  // Show gives the button focus, so without this Enter would press Cancel.
  cancel_->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, &PleaseWaitDialog::Cancel);
}

PleaseWaitDialog::~PleaseWaitDialog() {
  // Re-enables a parent that was disabled by a Show with no matching Hide; parent_ is a QPointer,
  // so a deleted parent is skipped.
  if (parent_) parent_->setEnabled(true);
}

QString PleaseWaitDialog::current_text() const { return label_->text(); }

void PleaseWaitDialog::SetText(const std::string& text, bool keep) {
  if (forwarding_) {
    if (status_target_) {
      // The heap copy travels as lParam and belongs to the receiver once Post succeeds; it is
      // freed here only when posting fails.
      auto* copy = new std::string(text);
      if (!status_target_->Post(frame::kMsgStatusText, 0, reinterpret_cast<intptr_t>(copy))) delete copy;
    }
    return;
  }
  ApplyText(QString::fromStdString(text), keep);
}

void PleaseWaitDialog::SetText(uint32_t string_id, bool keep) {
  if (forwarding_) {
    // The receiver gets the string id as wParam with no payload, and loads the text itself.
    if (status_target_) status_target_->Post(frame::kMsgStatusText, string_id, 0);
    return;
  }
  ApplyText(QString::fromUtf8(res::LoadText(string_id)), keep);
}

void PleaseWaitDialog::ApplyText(const QString& text, bool keep) {
  // With keep set, the current text stays unless Hide has just restored the idle text, which the
  // next text always replaces; the bar restarts at zero in every case.
  if (text_reset_ || !keep) {
    label_->SetText(text);
    text_reset_ = false;
  }
  progress_ = 0;
  label_->SetPercent(0);
}

void PleaseWaitDialog::SetProgress(int percent) {
  if (forwarding_ || percent == progress_) return;
  // Clamped to 0..100, so 150 shows as 100 and -5 as 0.
  progress_ = std::clamp(percent, 0, 100);
  label_->SetPercent(progress_);
}

void PleaseWaitDialog::Show(QWidget* parent, QWidget* centre_on) {
  // Only the outermost Show records parent and anchor; a nested call that passes other widgets
  // keeps the first ones.
  if (++nesting_ == 1) {
    parent_ = parent;
    centre_on_ = centre_on;
  }
  if (visible_ || forwarding_) return;
  visible_ = true;
  if (!parent_) parent_ = main_window_;
  if (parent_) {
    parent_->setEnabled(false);
    // Kept above its parent by the window manager although it is no Qt child.
    winId();
    if (QWindow* parent_window = parent_->window()->windowHandle()) windowHandle()->setTransientParent(parent_window);
  }
  if (QWidget* anchor = centre_on_ ? centre_on_.data() : parent_.data())
    move(anchor->frameGeometry().center() - QPoint(width() / 2, height() / 2));
  show();
  setEnabled(true);
  cancel_->setFocus();
  // Paints at once, because the caller may start long work before returning to the event loop.
  repaint();
}

void PleaseWaitDialog::Hide() {
  // Only the call that takes the count from 1 to 0 hides the dialog; an unmatched Hide that drops
  // the count to -1 is reset to 0.
  if (--nesting_ >= 1 || forwarding_) return;
  nesting_ = 0;
  // The parent is enabled before the dialog hides, so activation can return to it.
  if (parent_) parent_->setEnabled(true);
  hide();
  visible_ = false;
  if (parent_) {
    parent_->show();
    parent_->activateWindow();
  }
  parent_ = nullptr;
  label_->SetText(QString::fromUtf8(res::LoadText(res::kIdsPleaseWaitIdle)));
  text_reset_ = true;
}

bool PleaseWaitDialog::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Handled on the dialog's thread, as a window procedure would handle it.
  return QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { OnMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

void PleaseWaitDialog::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Any other message is dropped. The parameters are stored before received_ is set, so a waiter
  // that sees the flag also sees them.
  if (message != awaited_) return;
  last_wparam_ = static_cast<uint32_t>(wParam);
  last_lparam_ = static_cast<int32_t>(lParam);
  received_ = true;
}

void PleaseWaitDialog::PumpMessages() {
  // Only the user-interface thread has a queue to pump; a worker's wait just
  // watches the flags that the user-interface thread sets.
  if (QThread::currentThread() == thread()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int PleaseWaitDialog::WaitForMessage(uint32_t message, uint32_t timeout_ms) {
  awaited_ = message;
  // Clearing the flags here keeps a cancel or reply left over from an earlier wait from ending
  // this one.
  cancelled_ = false;
  received_ = false;
  const uint32_t start = ticks_();
  uint32_t elapsed = 0;
  bool shown_here = false;
  while (!cancelled_ && !received_ && static_cast<int32_t>(elapsed) < static_cast<int32_t>(timeout_ms)) {
    PumpMessages();
    const uint32_t now = ticks_();
    // With ticks that have not wrapped, start 1000 and now 1350 give elapsed 350, which is past
    // kShowAfterMs and shows the dialog on that pass.
    elapsed = now >= start ? now - start : now + (0xFFFFFFFFu - start);
    if (!shown_here && !forwarding_ && elapsed > kShowAfterMs) {
      Show();
      shown_here = true;
    }
    std::this_thread::sleep_for(kPassPause);
  }
  // Hides only when this wait showed the dialog, so a Show made by the caller is left in place.
  if (shown_here) Hide();
  // A cancel outranks a reply that arrived in the same pass.
  if (cancelled_) return kResultCancelled;
  if (received_) return static_cast<int>(message);
  return kResultTimedOut;
}

void PleaseWaitDialog::reject() { Cancel(); }

void PleaseWaitDialog::closeEvent(QCloseEvent* event) {
  // The close is refused so the dialog stays alive for later waits; only the wait ends.
  event->ignore();
  Cancel();
}

/*
 * Implements the platform prompt with Qt widgets that always run on the thread owning this object.
 * OnUiThread calls the widget code directly on that thread and otherwise sends it there through a
 * blocking queued call, so MessageBox, AskText and the file dialogs return the user's answer to
 * any thread. Notify instead queues a modeless box that deletes itself and returns without
 * waiting. The helpers translate between platform button, icon and answer values and Qt's, and
 * build each box with the currently active window as parent.
 */
#include "app/qt_prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace app {
namespace {

QMessageBox::StandardButtons ToQt(platform::Buttons buttons) {
  switch (buttons) {
    case platform::Buttons::Ok: return QMessageBox::Ok;
    case platform::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case platform::Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case platform::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case platform::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case platform::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
  }
  // Reached only for a value outside the enum, which falls back to a plain OK box.
  return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(platform::Icon icon) {
  switch (icon) {
    case platform::Icon::None: return QMessageBox::NoIcon;
    case platform::Icon::Error: return QMessageBox::Critical;
    case platform::Icon::Question: return QMessageBox::Question;
    case platform::Icon::Warning: return QMessageBox::Warning;
    case platform::Icon::Information: return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

platform::Answer FromQt(int button, platform::Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok: return platform::Answer::Ok;
    case QMessageBox::Cancel: return platform::Answer::Cancel;
    case QMessageBox::Abort: return platform::Answer::Abort;
    case QMessageBox::Retry: return platform::Answer::Retry;
    case QMessageBox::Ignore: return platform::Answer::Ignore;
    case QMessageBox::Yes: return platform::Answer::Yes;
    case QMessageBox::No: return platform::Answer::No;
  }
  // Closed without a button: what Esc means for these buttons.
  bool has_cancel = buttons == platform::Buttons::OkCancel || buttons == platform::Buttons::YesNoCancel ||
                    buttons == platform::Buttons::RetryCancel;
  if (has_cancel) return platform::Answer::Cancel;
  // Example: a YesNo box closed with Esc answers No, while an Ok or AbortRetryIgnore box closed
  // that way answers Ok.
  return buttons == platform::Buttons::YesNo ? platform::Answer::No : platform::Answer::Ok;
}

QMessageBox* MakeBox(const std::string& text, const std::string& title, platform::Buttons buttons,
                     platform::Icon icon) {
  // The active window may be null, giving an unowned box; the caller owns the result and must
  // delete it.
  auto* box = new QMessageBox(ToQt(icon), QString::fromStdString(title), QString::fromStdString(text), ToQt(buttons),
                              QApplication::activeWindow());
  return box;
}

using FileDialog = QString (*)(QWidget*, const QString&, const QString&, const QString&, QString*,
                               QFileDialog::Options);

std::optional<std::string> AskFileName(FileDialog dialog, const platform::FileDialogRequest& request) {
  QString name = dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                        QString::fromStdString(request.initial_path), QString::fromStdString(request.filter), nullptr,
                        request.confirm_overwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
  // Qt returns an empty name when the user cancels, so empty means no choice.
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

constexpr char kIgnoreText[] = "&Ignore";
// The dialog's own answer for its Ignore button, beside Accepted and Rejected.
constexpr int kIgnoreResult = 2;

platform::TextAnswer AskTextModal(const platform::TextRequest& request) {
  // The dialog lives on the stack and owns every widget added below, so all of them go with it
  // when this function returns.
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(request.title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* message = new QLabel(QString::fromStdString(request.text), &dialog);
  message->setWordWrap(true);
  layout->addWidget(message);
  auto* field = new QLineEdit(QString::fromStdString(request.value), &dialog);
  // A zero or negative max_length leaves Qt's default limit unchanged.
  if (request.max_length > 0) field->setMaxLength(static_cast<int>(request.max_length));
  layout->addWidget(field);
  if (!request.note.empty()) {
    auto* note = new QLabel(QString::fromStdString(request.note), &dialog);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  if (request.offer_ignore) {
    QPushButton* ignore = buttons->addButton(QString::fromLatin1(kIgnoreText), QDialogButtonBox::ActionRole);
    QObject::connect(ignore, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(kIgnoreResult); });
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  switch (dialog.exec()) {
    // The field is read before the dialog is destroyed; the Ignore answer carries no text.
    case QDialog::Accepted: return {platform::Answer::Ok, field->text().toStdString()};
    case kIgnoreResult: return {platform::Answer::Ignore, {}};
    // Cancel, Esc and closing give a value-initialized answer.
    default: return {};
  }
}

}  // namespace

QtPrompt::QtPrompt() = default;

template <typename Result, typename Show>
Result QtPrompt::OnUiThread(Show show) {
  // On the owning thread the call runs directly, because a blocking queued call to its own thread
  // would wait on itself forever.
  if (QThread::currentThread() == thread()) return show();
  Result result{};
  // Capturing by reference is sound because the caller blocks until the lambda has run; Result
  // must be default-constructible.
  QMetaObject::invokeMethod(this, [&] { result = show(); }, Qt::BlockingQueuedConnection);
  return result;
}

platform::Answer QtPrompt::MessageBox(const std::string& text, const std::string& title, platform::Buttons buttons,
                                      platform::Icon icon) {
  return OnUiThread<platform::Answer>([&] {
    // unique_ptr deletes the box once exec returns, whichever button was used.
    std::unique_ptr<QMessageBox> box(MakeBox(text, title, buttons, icon));
    return FromQt(box->exec(), buttons);
  });
}

void QtPrompt::Notify(const std::string& text, const std::string& title, platform::Icon icon) {
  QMetaObject::invokeMethod(
      this,
      [text, title, icon] {
        QMessageBox* box = MakeBox(text, title, platform::Buttons::Ok, icon);
        // The box deletes itself when closed, so nothing here keeps it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Queued even on the user-interface thread, so the box appears only after the current
        // event finishes and never blocks anyone.
        box->setModal(false);
        box->show();
      },
      Qt::QueuedConnection);
}

platform::TextAnswer QtPrompt::AskText(const platform::TextRequest& request) {
  return OnUiThread<platform::TextAnswer>([&] { return AskTextModal(request); });
}

std::optional<std::string> QtPrompt::OpenFileName(const platform::FileDialogRequest& request) {
  return OnUiThread<std::optional<std::string>>([&] { return AskFileName(&QFileDialog::getOpenFileName, request); });
}

std::optional<std::string> QtPrompt::SaveFileName(const platform::FileDialogRequest& request) {
  return OnUiThread<std::optional<std::string>>([&] { return AskFileName(&QFileDialog::getSaveFileName, request); });
}

}  // namespace app

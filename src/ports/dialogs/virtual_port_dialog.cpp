/*
 * Builds three dialogs that only collect a choice. VirtualPortDialog works in add or delete mode,
 * decided by whether existing_com is set, and keeps the choice in choice_, which accept()
 * completes. AdvancedPortDialog edits or just shows the two protocol options and returns a copy of
 * its input with them replaced. DeletePortDialog picks one defined port, and help buttons emit
 * helpRequested with a context number.
 */
#include "ports/dialogs/virtual_port_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ports/port_store.h"

namespace {

// Help contexts of the dialogs.
constexpr int kHelpExistingPort = 12;
constexpr int kHelpNewPort = 77;
constexpr int kHelpDeleteByNumber = 95;

// Each item's data is the COM number, which chosen_com reads back; items appear in the order of
// the numbers given.
void FillComCombo(QComboBox* combo, const std::vector<int>& numbers) {
  for (int n : numbers) combo->addItem(QString::fromStdString(ports::ComName(n)), n);
}

QLineEdit* ReadOnlyField(const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setReadOnly(true);
  return field;
}

}  // namespace

VirtualPortDialog::VirtualPortDialog(VirtualPortChoice choice, QWidget* parent)
    : QDialog(parent), choice_(std::move(choice)) {
  std::vector<int> numbers = choice_.free_numbers;
  // In delete mode the existing number is added to the free ones, then sorting and std::unique
  // keep the list ascending without duplicates; e.g. free {3, 5} and existing 4 give 3, 4, 5.
  if (delete_mode()) {
    // The port's own number is listed so that the combo can show it.
    numbers.push_back(choice_.existing_com);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  } else {
    choice_.options = ports::PortOptions{};  // RFC 2217 off, strict baud on, no start
  }
  combo_ = new QComboBox(this);
  FillComCombo(combo_, numbers);
  connect_at_start_ = new QCheckBox(tr("Connect port when Windows starts"), this);
  connect_at_start_->setChecked(choice_.options.connect_at_start);

  auto* form = new QFormLayout;
  form->addRow(tr("Virtual port name:"), combo_);
  // The field shows device_port plus one, so a device_port of 0 is shown as 1.
  form->addRow(tr("Server port number:"), ReadOnlyField(QString::number(choice_.device_port + 1), this));
  form->addRow(tr("Server IP address:"), ReadOnlyField(choice_.ip_address, this));
  form->addRow(connect_at_start_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  QPushButton* advanced = buttons->addButton(tr("Advanced..."), QDialogButtonBox::ActionRole);
  connect(advanced, &QPushButton::clicked, this, &VirtualPortDialog::ShowAdvanced);
  connect(buttons, &QDialogButtonBox::accepted, this, &VirtualPortDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { emit helpRequested(delete_mode() ? kHelpExistingPort : kHelpNewPort); });

  if (delete_mode()) {
    setWindowTitle(tr("Delete virtual port %1").arg(QString::fromStdString(ports::ComName(choice_.existing_com))));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Delete"));
    // findData selects the existing port, which the merge above put in the list; the combo and the
    // start option are then disabled so the choice cannot change.
    combo_->setCurrentIndex(combo_->findData(choice_.existing_com));
    combo_->setEnabled(false);
    connect_at_start_->setEnabled(false);
  } else {
    setWindowTitle(tr("Add Virtual COM port"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Add"));
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void VirtualPortDialog::ShowAdvanced() {
  // In delete mode the advanced dialog is read-only and its result is ignored.
  AdvancedPortDialog advanced(choice_.options, delete_mode(), this);
  if (advanced.exec() == QDialog::Accepted && !delete_mode()) {
    // connect_at_start is not on the advanced dialog, so it is kept across the copy; its checkbox
    // value is taken only in accept().
    const bool start = choice_.options.connect_at_start;
    choice_.options = advanced.options();
    choice_.options.connect_at_start = start;
  }
}

void VirtualPortDialog::accept() {
  // An empty combo, as in add mode with no free numbers, gives chosen_com -1.
  choice_.chosen_com = combo_->currentIndex() >= 0 ? combo_->currentData().toInt() : -1;
  // In delete mode the options stay as passed in, since the checkbox is disabled.
  if (!delete_mode()) choice_.options.connect_at_start = connect_at_start_->isChecked();
  QDialog::accept();
}

AdvancedPortDialog::AdvancedPortDialog(const ports::PortOptions& options, bool read_only, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(tr("Advanced"));
  rfc2217_ = new QCheckBox(tr("Use RFC 2217 protocol"), this);
  strict_baud_ = new QCheckBox(tr("Use strict baudrate emulation"), this);
  rfc2217_->setChecked(options.rfc2217);
  strict_baud_->setChecked(options.strict_baud);
  rfc2217_->setEnabled(!read_only);
  strict_baud_->setEnabled(!read_only);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rfc2217_);
  layout->addWidget(strict_baud_);
  layout->addWidget(buttons);
}

ports::PortOptions AdvancedPortDialog::options() const {
  // Starting from the stored copy keeps fields other than the two checkboxes, such as
  // connect_at_start, unchanged.
  ports::PortOptions result = options_;
  result.rfc2217 = rfc2217_->isChecked();
  result.strict_baud = strict_baud_->isChecked();
  return result;
}

DeletePortDialog::DeletePortDialog(const std::vector<int>& defined_numbers, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Delete Virtual COM Port"));
  combo_ = new QComboBox(this);
  // Lists the defined numbers in the order given, without sorting.
  FillComCombo(combo_, defined_numbers);
  auto* form = new QFormLayout;
  form->addRow(tr("Virtual Port Name:"), combo_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("Delete"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { emit helpRequested(kHelpDeleteByNumber); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// -1 when no port was defined and the combo is empty.
int DeletePortDialog::chosen_com() const { return combo_->currentIndex() >= 0 ? combo_->currentData().toInt() : -1; }

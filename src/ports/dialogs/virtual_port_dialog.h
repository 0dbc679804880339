#pragma once
// "Virtual Port...": add a port for the selected server port, or delete the
// one it has (dialog 106), with "Advanced..." (dialog 190) for the RFC 2217
// and strict baud-rate options. The dialog only gathers the choice.

#include <QDialog>
#include <vector>

#include "ports/port_choices.h"

class QCheckBox;
class QComboBox;

struct VirtualPortChoice {
  int existing_com = -1;  // -1: add mode
  int32_t device_port = 0;
  QString ip_address;
  ports::PortOptions options;
  std::vector<int> free_numbers;  // ascending
  int chosen_com = -1;            // the result: the selected COM number
};

class VirtualPortDialog : public QDialog {
  Q_OBJECT
 public:
  VirtualPortDialog(VirtualPortChoice choice, QWidget* parent = nullptr);
  bool delete_mode() const { return choice_.existing_com >= 0; }
  // The choice as the user left it (chosen_com, options).
  const VirtualPortChoice& choice() const { return choice_; }
  QComboBox* com_combo() const { return combo_; }
  // Opens "Advanced..."; in add mode its OK takes the options back.
  void ShowAdvanced();

 signals:
  void helpRequested(int context);

 public slots:
  void accept() override;

 private:
  VirtualPortChoice choice_;
  QComboBox* combo_ = nullptr;
  QCheckBox* connect_at_start_ = nullptr;
};

// "Advanced": the two options, read-only for an existing port.
class AdvancedPortDialog : public QDialog {
  Q_OBJECT
 public:
  AdvancedPortDialog(const ports::PortOptions& options, bool read_only, QWidget* parent = nullptr);
  ports::PortOptions options() const;
  QCheckBox* rfc2217_box() const { return rfc2217_; }

 private:
  ports::PortOptions options_;
  QCheckBox* rfc2217_ = nullptr;
  QCheckBox* strict_baud_ = nullptr;
};

// "Delete Port by Number..." (dialog 112): one of the defined ports.
class DeletePortDialog : public QDialog {
  Q_OBJECT
 public:
  DeletePortDialog(const std::vector<int>& defined_numbers, QWidget* parent = nullptr);
  int chosen_com() const;
  QComboBox* com_combo() const { return combo_; }

 signals:
  void helpRequested(int context);

 private:
  QComboBox* combo_ = nullptr;
};

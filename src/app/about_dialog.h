#pragma once
// The About box: the branding picture, program and company names, the web
// address as a link, and the version.

#include <QDialog>

#include "app/app_environment.h"

class CStaticLink;
class QLabel;

namespace app {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  AboutDialog(const AppEnvironment& env, QWidget* owner);

  QLabel* picture() const { return picture_; }
  CStaticLink* link() const { return link_; }
  QLabel* company() const { return company_; }
  QLabel* program() const { return program_; }

 private:
  QLabel* picture_;
  CStaticLink* link_;
  QLabel* company_;
  QLabel* program_;
};

}  // namespace app

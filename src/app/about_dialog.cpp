/*
 * Builds the About box from the environment's branding: a picture beside a column holding the bold
 * program name, the version, the company name and the web link. An OK button below accepts the
 * dialog.
 */
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "uiext/static_link.h"

namespace app {
namespace {

constexpr char kAboutTitlePrefix[] = "About ";
constexpr char kVersionPrefix[] = "Version ";

}  // namespace

AboutDialog::AboutDialog(const AppEnvironment& env, QWidget* owner)
    : QDialog(owner),
      picture_(new QLabel(this)),
      link_(new CStaticLink(this)),
      company_(new QLabel(QString::fromStdString(env.branding.company_name), this)),
      program_(new QLabel(QString::fromStdString(env.display_name), this)) {
  setWindowTitle(QString::fromLatin1(kAboutTitlePrefix) + QString::fromStdString(env.display_name));
  // When the branding names no picture, none is loaded and the label stays empty.
  if (!env.branding.company_bmp.empty()) picture_->setPixmap(QPixmap(QString::fromStdString(env.branding.company_bmp)));
  const QString http = QString::fromStdString(env.branding.company_http);
  link_->SetLink(http);
  // The link is hidden when the branding gives no web address.
  link_->setVisible(!http.isEmpty());

  QFont bold = program_->font();
  bold.setBold(true);
  program_->setFont(bold);
  auto* texts = new QVBoxLayout;
  texts->addWidget(program_);
  // The version text comes from the CORVANE_VERSION macro at build time.
  texts->addWidget(new QLabel(QString::fromLatin1(kVersionPrefix) + QStringLiteral(CORVANE_VERSION), this));
  texts->addWidget(company_);
  texts->addWidget(link_);
  texts->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(picture_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // QDialog centres itself on its owner when shown.
}

}  // namespace app

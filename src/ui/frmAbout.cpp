/*
 * Builds the whole dialog once, in the constructor, from top to bottom: a white band with title,
 * version and icon, then notice, credits and link rows, then the OK button. Two local lambdas make
 * the link rows, one choosing each address and the other creating the label and connecting it. A
 * clicked link goes through OpenInBrowser with the caller's prompter, while OK just accepts the
 * dialog.
 */
#include "frmAbout.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "icons.h"
#include "uiprompter.h"

namespace stylora {

namespace {

QFrame* Line() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

// The link handlers keep a reference to prompter, so it must outlive the dialog. The site
// addresses and help page are only read during construction.
TfmAbout::TfmAbout(const SiteAddresses& sites, const QUrl& help_page, UiPrompter& prompter, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(tr("About"));
  QFont f = font();
  f.setFamilies({QStringLiteral("Tahoma"), f.family()});
  setFont(f);
  setFixedSize(369, 284);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(6);

  auto* band = new QWidget;
  // A plain child widget doesn't paint its palette's window colour by itself; without this the
  // band would stay in the dialog's colour.
  band->setAutoFillBackground(true);
  QPalette white = band->palette();
  white.setColor(QPalette::Window, Qt::white);
  band->setPalette(white);
  auto* bandLayout = new QGridLayout(band);
  bandLayout->setContentsMargins(12, 8, 12, 8);
  auto* title = new QLabel(QStringLiteral("Stylora"));
  QFont tf = title->font();
  tf.setPixelSize(15);
  tf.setBold(true);
  title->setFont(tf);
  auto* version = new QLabel(tr("Version %1").arg(QStringLiteral(STYLORA_VERSION)));
  QFont vf = version->font();
  vf.setPixelSize(13);
  version->setFont(vf);
  auto* icon = new QLabel;
  icon->setPixmap(ProgramIcon().pixmap(32, 32));
  bandLayout->addWidget(title, 0, 0);
  bandLayout->addWidget(version, 1, 0);
  bandLayout->addWidget(icon, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(band);
  layout->addWidget(Line());

  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 0, 12, 0);
  auto* notice = new QLabel(tr("Checks, re-formats and compresses style sheets.\nFree to use and to pass on."));
  body->addWidget(notice);
  auto* credits = new QPlainTextEdit;
  credits->setReadOnly(true);
  credits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  credits->setPlainText(QStringLiteral("CREDITS\n\nCode:\nThe Stylora developers\n\nInterface:\nThe Stylora "
                                       "developers\n\n2024"));
  body->addWidget(credits);

  // Each path begins with a slash, so Maker is expected without one at its end. With Maker empty,
  // all three rows lead to the same help page.
  const auto maker = [&](const char* path) {
    return sites.Maker.isEmpty() ? help_page : QUrl(sites.Maker + QLatin1String(path));
  };
  auto* links = new QGridLayout;
  const auto row = [&](int r, const QString& caption, const QUrl& url) {
    links->addWidget(new QLabel(caption), r, 0);
    auto* link = new QLabel;
    const QString shown = url.isLocalFile() ? tr("Stylora help page") : url.toString();
    // Address and caption are both escaped because the label reads them as rich text: an "&" in a
    // query would otherwise be taken as the start of an entity.
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), shown.toHtmlEscaped()));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [&prompter](const QString& target) { OpenInBrowser(prompter, QUrl(target)); });
    links->addWidget(link, r, 1);
    return link;
  };
  // The doubled ampersand shows as one; QLabel has no mnemonics to take it.
  lblHome = row(0, tr("Product and Company Information"), maker("/"));
  lblSupport = row(1, tr("Customer Support"), maker("/support"));
  lblForum = row(2, tr("Discussion & Support Forum"), maker("/forum"));
  body->addLayout(links);
  // Only now do the widgets in body and links get the dialog as parent, as body belonged to no
  // widget before.
  layout->addLayout(body);
  layout->addWidget(Line());

  btnOK = new QPushButton(tr("OK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->setContentsMargins(12, 0, 12, 0);
  layout->addLayout(buttons);
}

}  // namespace stylora

/*
 * Paints a fixed 640 by 480 picture in code and shows it as a dialog whose buttons and link are
 * only pixels. The constructor draws the picture once and lays invisible click areas over it;
 * paintEvent then just copies the stored pixmap. Picture and areas are tied together by nothing
 * but equal coordinates, written out in both places, so moving a drawn element means moving its
 * area too. A click in an area may open the referral address and then closes the dialog.
 */
#include "frmAdvert.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

#include "icons.h"
#include "uiprompter.h"

namespace stylora {

namespace {

// An invisible area over the picture: only its cursor and hint show it.
class TClickArea : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  // QAbstractButton leaves painting to its subclasses, so an override is required; the empty body
  // lets the dialog's picture show through.
  void paintEvent(QPaintEvent*) override {}
};

// The outline is drawn one pixel smaller each way because a one-pixel pen reaches past the right
// and bottom edge of the rectangle: 129 by 33 becomes 128 by 32, and the line stays inside the
// click area. The pen, brush and font set here stay set for the caller.
void Button(QPainter& p, const QRect& r, const QColor& fill, const QString& text) {
  p.setPen(fill.darker(130));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 6, 6);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(14);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

QPixmap DrawAdvertPicture() {
  QPixmap pixmap(640, 480);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient head(0, 0, 640, 72);
  head.setColorAt(0, QColor(0x1f, 0x4f, 0x8f));
  head.setColorAt(1, QColor(0x3a, 0x86, 0xd6));
  p.fillRect(QRect(0, 0, 640, 72), head);
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(24, 0, 600, 72), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sheetsmith"));
  QFont sub(QStringLiteral("DejaVu Sans"));
  sub.setPixelSize(15);
  p.setFont(sub);
  // The right edge lies at 24 + 592 = 616, which leaves the same margin of 24 as on the left.
  p.drawText(QRect(24, 0, 592, 72), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("the complete CSS editor"));

  // The editor window of the product, seen from afar (the first large area).
  const QRect shot(24, 90, 281, 247);
  p.setPen(QColor(0x9a, 0xa3, 0xad));
  p.setBrush(QColor(0xf4, 0xf6, 0xf9));
  p.drawRoundedRect(shot, 6, 6);
  // Starts one pixel in from the frame's corner, so the outline on the left and top stays visible.
  p.fillRect(QRect(25, 91, 280, 22), QColor(0xdd, 0xe4, 0xee));
  const QColor dots[] = {QColor(0xe0, 0x5a, 0x4f), QColor(0xe8, 0xb8, 0x24), QColor(0x2e, 0x8b, 0x57)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(dots[i]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(38 + i * 14, 102), 4, 4);
  }
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(13);
  p.setFont(mono);
  struct Piece {
    const char* text;
    QColor colour;
    int indent;
  };
  const Piece code[] = {
      {"body {", QColor(0x8e, 0x24, 0xaa), 0},      {"margin: 0;", QColor(0x1f, 0x4f, 0x8f), 2},
      {"font: 14px/1.5 serif;", QColor(0x1f, 0x4f, 0x8f), 2}, {"}", QColor(0x8e, 0x24, 0xaa), 0},
      {"", Qt::black, 0},                            {"a:hover {", QColor(0x8e, 0x24, 0xaa), 0},
      {"color: #c0392b;", QColor(0x1f, 0x4f, 0x8f), 2}, {"text-decoration: none;", QColor(0x1f, 0x4f, 0x8f), 2},
      {"}", QColor(0x8e, 0x24, 0xaa), 0},            {"", Qt::black, 0},
      {".note {", QColor(0x8e, 0x24, 0xaa), 0},      {"border: 1px solid #ccc;", QColor(0x1f, 0x4f, 0x8f), 2},
      {"}", QColor(0x8e, 0x24, 0xaa), 0},
  };
  int y = 132;
  for (const Piece& piece : code) {
    // Needed before the text: the dots above left the painter with no pen, and text drawn without
    // a pen doesn't appear.
    p.setPen(piece.colour);
    // The point gives the baseline, not the top, of the text. An indent of 2 starts at 40 + 2 * 8
    // = 56.
    p.drawText(QPoint(40 + piece.indent * 8, y), QString::fromLatin1(piece.text));
    // Empty pieces still take a row. The 13 rows run from 132 to 132 + 12 * 16 = 324, inside the
    // frame that ends at 337; two more would run out of it.
    y += 16;
  }

  // What the product offers.
  QFont head2(QStringLiteral("DejaVu Sans"));
  head2.setPixelSize(18);
  head2.setBold(true);
  p.setFont(head2);
  p.setPen(QColor(0x33, 0x3b, 0x47));
  p.drawText(QPoint(330, 112), QStringLiteral("Write style sheets faster"));
  QFont body(QStringLiteral("DejaVu Sans"));
  body.setPixelSize(14);
  p.setFont(body);
  const char* points[] = {"Completion of every property and value", "Live preview beside the code",
                          "Checks against every CSS level", "Re-formatting and compression",
                          "Colour picker and font helper", "Projects with many sheets"};
  y = 150;
  for (const char* point : points) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x8b, 0x57));
    // Raised 5 pixels from the baseline so that the dot sits beside the middle of the letters.
    p.drawEllipse(QPoint(338, y - 5), 4, 4);
    p.setPen(QColor(0x33, 0x3b, 0x47));
    p.drawText(QPoint(350, y), QString::fromLatin1(point));
    // The last of the six points lands at 150 + 5 * 30 = 300, clear of the paragraph that starts
    // at 340.
    y += 30;
  }
  p.setPen(QColor(0x6b, 0x73, 0x7d));
  p.drawText(QRect(330, 340, 290, 60), Qt::TextWordWrap,
             QStringLiteral("Thank you for using Stylora. When your sheets grow, Sheetsmith grows with them."));

  // The two buttons and the link line at the bottom (the other click areas).
  Button(p, QRect(24, 426, 129, 33), QColor(0x2e, 0x8b, 0x57), QStringLiteral("Learn more"));
  Button(p, QRect(168, 426, 129, 33), QColor(0x9a, 0xa3, 0xad), QStringLiteral("Close"));
  QFont link(QStringLiteral("DejaVu Sans"));
  link.setPixelSize(13);
  link.setUnderline(true);
  p.setFont(link);
  p.setPen(QColor(0x2f, 0x6f, 0xb8));
  p.drawText(QRect(392, 446, 233, 19), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("More about Sheetsmith"));
  return pixmap;
}

TfmAdvert::TfmAdvert(const QUrl& referral, UiPrompter& prompter, QWidget* parent)
    : QDialog(parent), picture_(DrawAdvertPicture()) {
  setObjectName(QStringLiteral("fmAdvert"));
  setWindowTitle(tr("Information"));
  setFixedSize(640, 480);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  struct AreaSpec {
    QRect rect;
    bool advertises;
    bool hint;
  };
  // The rectangles repeat those in DrawAdvertPicture. The grey button is the one area that only
  // closes the dialog.
  const AreaSpec specs[] = {
      {QRect(24, 426, 129, 33), true, true},
      {QRect(168, 426, 129, 33), false, false},
      {QRect(24, 90, 281, 247), true, true},
      {QRect(392, 446, 233, 19), true, false},
  };
  for (const AreaSpec& spec : specs) {
    auto* area = new TClickArea(this);
    area->setGeometry(spec.rect);
    area->setCursor(Qt::PointingHandCursor);
    if (spec.hint) area->setToolTip(tr("Click to learn more about Sheetsmith"));
    // Copied so that the handler, which runs long after this loop, holds its own value and not a
    // reference into the local array.
    const bool advertises = spec.advertises;
    // The referral address is copied into the handler, but prompter is held by reference and must
    // outlive the dialog. Every area ends in accept, so the dialog's result doesn't tell which one
    // was clicked.
    connect(area, &QAbstractButton::clicked, this, [this, advertises, referral, &prompter] {
      if (advertises) OpenInBrowser(prompter, referral);
      accept();
    });
    Areas.push_back(area);
  }
}

// Drawn unscaled from the corner; the dialog's fixed size equals the pixmap's, so picture and
// click areas stay aligned.
void TfmAdvert::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

}  // namespace stylora

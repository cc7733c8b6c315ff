// Draws the program's own pictures: the fallback icon of every command (used
// when the desktop's icon theme lacks one) and the program icon. Run it after
// changing a drawing; its PNGs are committed in src/ui/icons/. The build
// leaves it out unless asked for; from the repository's root:
//
//   cmake --build build --target stylora_iconsmith
//   QT_QPA_PLATFORM=offscreen build/bin/stylora_iconsmith src/ui/icons
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x33, 0x3b, 0x47);
const QColor kPaper(0xfb, 0xfb, 0xf7);
const QColor kBlue(0x2f, 0x6f, 0xb8);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kOrange(0xe0, 0x7b, 0x1f);
const QColor kRed(0xc0, 0x39, 0x2b);
const QColor kGold(0xe8, 0xb8, 0x24);

// Widths are in the 24-unit grid that Save() sets up, so they grow with the picture: 1.4 becomes
// 2.8 pixels in a 48-pixel icon.
QPen Ink(qreal w = 1.4, QColor c = kInk) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A sheet of paper with a folded corner, the base of the document icons.
void Sheet(QPainter& p, QColor fill = kPaper) {
  QPainterPath path;
  path.moveTo(5, 2.5);
  path.lineTo(14.5, 2.5);
  path.lineTo(19.5, 7.5);
  path.lineTo(19.5, 21.5);
  path.lineTo(5, 21.5);
  path.closeSubpath();
  p.setPen(Ink(1.2));
  p.setBrush(fill);
  p.drawPath(path);
  p.setBrush(Qt::NoBrush);
  // The outline cuts the corner off diagonally; this adds the two inner edges of the fold. The
  // brush is left empty for the caller.
  p.drawPolyline(QPolygonF({{14.5, 2.5}, {14.5, 7.5}, {19.5, 7.5}}));
}

// Marks and badges are set in one bold face.
void BoldFont(QPainter& p, qreal size) {
  QFont f("DejaVu Sans");
  // Points are turned into pixels by the image's resolution before the painter's scale applies. At
  // 96 dpi, 5.5 points make about 7.3 units, close to the 8-unit height of a Badge() box.
  f.setPointSizeF(size);
  f.setBold(true);
  p.setFont(f);
}

void Badge(QPainter& p, const QString& text, QColor colour, qreal size = 5.5) {
  BoldFont(p, size);
  // Wider than the page, which spans x 5 to 19.5, so the badge sticks out on both sides.
  QRectF box(2, 12, 20, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(box, 1.5, 1.5);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter, text);
}

void Arrow(QPainter& p, bool back) {
  p.save();
  if (back) {
    // The scale acts on points first and the shift second, so x becomes 24 - x and the tip at 21.5
    // lands on 2.5. In the other order the arrow would fall outside the picture. save() and
    // restore() keep the flip from the caller's later drawing.
    p.translate(24, 0);
    p.scale(-1, 1);
  }
  QPainterPath arc;
  arc.moveTo(6, 17);
  arc.cubicTo(6, 8, 15, 6, 18, 11);
  p.setPen(Ink(2.2, kBlue));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  // The arc ends at (18, 11), inside this triangle, so the round end of the stroke disappears
  // under the head.
  p.drawPolygon(QPolygonF({{21, 6}, {21.5, 14}, {14, 12}}));
  p.restore();
}

void Folder(QPainter& p) {
  p.setPen(Ink(1.2));
  p.setBrush(kGold.darker(110));
  p.drawPolygon(QPolygonF({{2.5, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 19}, {2.5, 19}}));
  p.setBrush(kGold);
  // The front shares its bottom corners with the back but has its top edge pushed right, which
  // makes the folder look open. It must be drawn second to cover the back.
  p.drawPolygon(QPolygonF({{5, 10}, {22.5, 10}, {20, 19}, {2.5, 19}}));
}

void Floppy(QPainter& p) {
  p.setPen(Ink(1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6.5, 3, 11, 7));
  p.setBrush(QColor(0xdd, 0xe6, 0xf0));
  p.drawRect(QRectF(6, 13.5, 12, 7.5));
  p.setPen(Ink(1.6, kBlue));
  p.drawLine(QPointF(14.5, 4.5), QPointF(14.5, 8));
}

void Magnifier(QPainter& p, QPointF centre, qreal r) {
  p.setPen(Ink(2.0));
  p.setBrush(QColor(0xe3, 0xf0, 0xfb));
  p.drawEllipse(centre, r, r);
  p.setPen(Ink(3.0));
  // 0.72 of the radius on both axes is about 1.02 radii from the centre, so the handle starts at
  // the rim. For centre 10 and radius 6 it runs from 14.32 to 20.5 on both axes.
  p.drawLine(centre + QPointF(r * 0.72, r * 0.72), centre + QPointF(r * 1.75, r * 1.75));
}

void Circle(QPainter& p, QColor colour, const QString& mark) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  BoldFont(p, 10.5);
  p.setPen(Qt::white);
  p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, mark);
}

void Book(QPainter& p, QColor cover, const QString& mark) {
  p.setPen(Ink(1.2));
  p.setBrush(cover);
  p.drawRoundedRect(QRectF(4, 2.5, 16, 19), 1.5, 1.5);
  p.setBrush(kPaper);
  // The strip ends at x 20, the cover's right edge, so the pages show on that side. The mark's box
  // stops at y 16, above it.
  p.drawRect(QRectF(6.5, 17.5, 13.5, 3));
  BoldFont(p, 6.5);
  p.setPen(Qt::white);
  p.drawText(QRectF(5, 4, 15, 12), Qt::AlignCenter, mark);
}

void Lines(QPainter& p, qreal left, qreal top, int count, QColor colour = kInk) {
  p.setPen(Ink(1.3, colour));
  // Uneven lengths look like text, and the index wraps after the fifth line. A call with count 1
  // draws only the first length, 9 units, so the caller must leave that much room to the right of
  // `left`.
  const qreal widths[] = {9, 6, 8, 5, 7};
  for (int i = 0; i < count; ++i) {
    const qreal y = top + i * 2.8;
    p.drawLine(QPointF(left, y), QPointF(left + widths[i % 5], y));
  }
}

// `name` becomes the PNG's file name without its extension, and `draw` works in a square of 24 by
// 24 units, whatever the pixel size.
struct Drawing {
  const char* name;
  std::function<void(QPainter&)> draw;
};

// Names must stay unique, since a second entry with the same name would overwrite the first one's
// file. Save() makes a new painter for each picture, so pens and brushes never carry over between
// entries; within an entry they do, and later shapes cover earlier ones.
const Drawing kDrawings[] = {
    {"new", [](QPainter& p) { Sheet(p); Lines(p, 8, 11, 3, QColor(0xa0, 0xa8, 0xb0)); }},
    {"new-css", [](QPainter& p) { Sheet(p); Badge(p, "CSS", kBlue); }},
    {"new-html", [](QPainter& p) { Sheet(p); Badge(p, "HTML", kOrange, 4.8); }},
    {"open", [](QPainter& p) { Folder(p); }},
    {"save", [](QPainter& p) { Floppy(p); }},
    {"save-as",
     [](QPainter& p) {
       Floppy(p);
       p.setPen(Ink(1.0));
       p.setBrush(kGold);
       p.drawPolygon(QPolygonF({{13, 21}, {14, 17}, {22, 9}, {24, 11}, {16, 19}}));
     }},
    {"exit",
     [](QPainter& p) {
       p.setPen(Ink(1.4));
       p.setBrush(QColor(0xb5, 0x8b, 0x5a));
       p.drawRect(QRectF(4, 3, 10, 18));
       p.setPen(Ink(2.4, kRed));
       p.drawLine(QPointF(10, 12), QPointF(21, 12));
       p.drawPolyline(QPolygonF({{17, 8}, {21, 12}, {17, 16}}));
     }},
    {"cut",
     [](QPainter& p) {
       p.setPen(Ink(1.8));
       p.drawLine(QPointF(8, 3), QPointF(15.5, 15));
       p.drawLine(QPointF(16, 3), QPointF(8.5, 15));
       p.setBrush(Qt::NoBrush);
       p.setPen(Ink(2.0, kRed));
       // The blades end at y 15, just outside the rings' radius of 3; the stroke widths close the
       // small gap.
       p.drawEllipse(QPointF(7, 18), 3, 3);
       p.drawEllipse(QPointF(17, 18), 3, 3);
     }},
    {"copy",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(QColor(0xe4, 0xe8, 0xee));
       p.drawRect(QRectF(3, 3, 12, 14));
       p.setBrush(kPaper);
       p.drawRect(QRectF(9, 7, 12, 14));
       Lines(p, 11, 11, 3, QColor(0x90, 0x98, 0xa0));
     }},
    {"paste",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(QColor(0xb5, 0x8b, 0x5a));
       p.drawRoundedRect(QRectF(3.5, 4, 15, 18), 1.5, 1.5);
       p.setBrush(QColor(0x9a, 0xa3, 0xad));
       p.drawRoundedRect(QRectF(7, 2, 8, 4), 1, 1);
       p.setBrush(kPaper);
       p.drawRect(QRectF(10, 9, 11.5, 13));
       Lines(p, 12, 12.5, 3, QColor(0x90, 0x98, 0xa0));
     }},
    {"undo", [](QPainter& p) { Arrow(p, true); }},
    {"redo", [](QPainter& p) { Arrow(p, false); }},
    {"find", [](QPainter& p) { Magnifier(p, {10, 10}, 6); }},
    {"check",
     [](QPainter& p) {
       Sheet(p);
       p.setPen(QPen(kGreen, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       p.drawPolyline(QPolygonF({{7.5, 13.5}, {11, 17.5}, {18, 9}}));
     }},
    {"format",
     [](QPainter& p) {
       Sheet(p);
       // The left ends at 8, 10.5, 10.5 and 8 show an indented block between its outer lines.
       p.setPen(Ink(1.4, kBlue));
       p.drawLine(QPointF(8, 8), QPointF(13, 8));
       p.drawLine(QPointF(10.5, 11), QPointF(16.5, 11));
       p.drawLine(QPointF(10.5, 14), QPointF(15, 14));
       p.drawLine(QPointF(8, 17), QPointF(11, 17));
     }},
    {"w3c",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(QColor(0xdf, 0xee, 0xfa));
       p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
       p.setBrush(Qt::NoBrush);
       p.drawEllipse(QRectF(7.5, 2.5, 9, 19));
       p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
       p.setPen(QPen(kGreen, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
       p.drawPolyline(QPolygonF({{12, 17}, {15.5, 21}, {23, 12.5}}));
     }},
    {"compress",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(kPaper);
       p.drawRect(QRectF(4, 9, 16, 6));
       p.setPen(Ink(2.0, kBlue));
       // Both arrows stop 1.5 units short of the plate, which spans y 9 to 15: the upper tip is at
       // 7.5, the lower at 16.5.
       p.drawLine(QPointF(12, 1.5), QPointF(12, 7));
       p.drawPolyline(QPolygonF({{9, 4.5}, {12, 7.5}, {15, 4.5}}));
       p.drawLine(QPointF(12, 22.5), QPointF(12, 17));
       p.drawPolyline(QPolygonF({{9, 19.5}, {12, 16.5}, {15, 19.5}}));
     }},
    {"help", [](QPainter& p) { Circle(p, kBlue, "?"); }},
    {"spec", [](QPainter& p) { Book(p, kBlue, "CSS\n2"); }},
    {"tutorial", [](QPainter& p) { Book(p, kGreen, "CSS"); }},
    {"about", [](QPainter& p) { Circle(p, kGreen, "i"); }},
    {"marketing",
     [](QPainter& p) {
       QPolygonF star;
       // Ten corners, 36 degrees apart, alternate between the outer and the inner radius. The
       // start at -90 degrees points up because y grows downwards: i = 0 gives (12, 2), i = 1
       // about (14.6, 8.9). The centre sits at y 12.5 because a five-pointed star reaches less far
       // down than up, here to about 21.
       for (int i = 0; i < 10; ++i) {
         const qreal r = i % 2 == 0 ? 10.5 : 4.5;
         const qreal a = -M_PI / 2 + i * M_PI / 5;
         star << QPointF(12 + r * std::cos(a), 12.5 + r * std::sin(a));
       }
       p.setPen(Ink(1.2, kOrange.darker(130)));
       p.setBrush(kGold);
       p.drawPolygon(star);
     }},
    {"autocomplete",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(kPaper);
       p.drawRect(QRectF(3, 3, 18, 18));
       p.setPen(Qt::NoPen);
       p.setBrush(QColor(0xcf, 0xe2, 0xf7));
       // The band covers y 9.5 to 14, so the blue line at 11.8 runs through its middle. It has to
       // be painted before that line.
       p.drawRect(QRectF(4, 9.5, 16, 4.5));
       Lines(p, 6, 6.5, 1);
       Lines(p, 6, 11.8, 1, kBlue);
       Lines(p, 6, 17, 1);
     }},
    {"tools",
     [](QPainter& p) {
       p.setPen(Ink(1.2));
       p.setBrush(kRed);
       p.drawRoundedRect(QRectF(2.5, 9, 19, 12), 1.5, 1.5);
       p.setBrush(Qt::NoBrush);
       p.drawRoundedRect(QRectF(8.5, 5.5, 7, 3.5), 1, 1);
       p.setPen(Ink(1.2, Qt::white));
       p.drawLine(QPointF(2.5, 13.5), QPointF(21.5, 13.5));
     }},
};

// The program icon: a style sheet page with a brace and a pen's nib colour.
void ProgramIcon(QPainter& p) {
  // Gradient points are in drawing units too, so the shading runs corner to corner at every icon
  // size.
  QLinearGradient g(0, 0, 24, 24);
  g.setColorAt(0, QColor(0x3a, 0x86, 0xd6));
  g.setColorAt(1, QColor(0x1f, 0x4f, 0x8f));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 22, 22), 4.5, 4.5);
  QFont f("DejaVu Sans Mono");
  // A pixel size here means drawing units and does not depend on the resolution, unlike the points
  // in BoldFont(): at 128 pixels the braces are set at about 53.
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  // The box is centred on y 10.5 rather than 12, which lifts the braces to make room for the bar
  // below. The white pen stays set, so the bar gets a white outline.
  p.drawText(QRectF(1, 0, 22, 21), Qt::AlignCenter, "{ }");
  p.setBrush(kGold);
  p.drawRoundedRect(QRectF(6, 17, 12, 2.2), 1, 1);
}

// Paints one picture into a new image and writes it as a PNG, replacing a file of that name.
// Returns false when it cannot be written, for example because the folder does not exist; the
// folder is not created here.
bool Save(const QString& folder, const QString& name, int size, const std::function<void(QPainter&)>& draw) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so without this the background would be garbage instead
  // of transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Maps the 24-unit grid to the pixel size: 48 gives 2, 32 gives about 1.33. The divisor is a
  // floating-point number because whole-number division would turn 32 / 24 into 1.
  p.scale(size / 24.0, size / 24.0);
  draw(p);
  p.end();
  return image.save(folder + "/" + name + ".png");
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's font handling needs the application object, so it must exist before any text is drawn.
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  bool ok = true;
  // Save() stands before `&& ok` so that it still runs after a failure: the remaining pictures are
  // written, and one failure is enough to keep `ok` false and make the exit code 1.
  for (const auto& d : kDrawings) ok = Save(folder, d.name, 48, d.draw) && ok;
  for (int size : {32, 48, 128}) ok = Save(folder, QStringLiteral("stylora-%1").arg(size), size, ProgramIcon) && ok;
  if (!ok) std::fprintf(stderr, "some pictures could not be written to %s\n", qPrintable(folder));
  return ok ? 0 : 1;
}

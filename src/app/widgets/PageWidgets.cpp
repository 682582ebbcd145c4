/*
 * Provides a style that strips tool buttons down to their label and a widget that paints a solid
 * frame. The style takes over only the tool button requests and the focus rectangle and passes the
 * rest to its base style. The two parts share no state.
 */
#include "app/widgets/PageWidgets.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionToolButton>

namespace pagewidgets {

namespace {

class FlatButtonStyle : public QProxyStyle {
 public:
  explicit FlatButtonStyle(const QString& base) : QProxyStyle(base) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    if (control == CC_ToolButton) {
      // The option is const, so the label is drawn from a copy: it gets the whole button as its
      // area and loses the focus flag.
      if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
        QStyleOptionToolButton label = *button;
        label.rect = button->rect;
        label.state &= ~State_HasFocus;
        drawControl(CE_ToolButtonLabel, &label, painter, widget);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelButtonTool || element == PE_FrameButtonTool || element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    // A pressed button normally moves its label a little; zero keeps the picture still.
    if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

QStyle* flatButtonStyle() {
  static QPointer<QStyle> style;
  // The pointer turns null when the application deletes the style as its child, so a later
  // application gets a new one.
  if (!style) {
    // Built from the style's name, the proxy gets a base of its own; given the application's style
    // object, it would take ownership of it.
    style = new FlatButtonStyle(QApplication::style()->name());
    style->setParent(qApp);
  }
  return style;
}

FrameBox::FrameBox(QWidget* parent, const QColor& colour, int width)
    : QWidget(parent), colour_(colour), width_(width) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height(), b = width_;
  // The clamps keep the bars inside a widget smaller than the frame: with b = 3 and h = 2 the top
  // and bottom bars both cover rows 0 to 1.
  p.fillRect(0, 0, w, std::min(b, h), colour_);
  p.fillRect(0, std::max(0, h - b), w, std::min(b, h), colour_);
  p.fillRect(0, 0, std::min(b, w), h, colour_);
  p.fillRect(std::max(0, w - b), 0, std::min(b, w), h, colour_);
}

}  // namespace pagewidgets

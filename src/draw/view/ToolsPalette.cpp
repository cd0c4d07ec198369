/*
 * Builds the drawing-tools dialog out of five groups of controls and writes each choice straight
 * into the paint session's tool and options. The tool buttons act as an exclusive set kept by hand
 * in m_pressedTool, with the magnifier toggled on its own. Mouse presses on them are taken by the
 * event filter, and keyboard clicks come through choose(). Sliders, toggles and option buttons
 * each write one field of the session's options when they change, and showOptions puts stored
 * values back onto the toggles. arrange lays the groups in a row or a column, and sizeIn measures
 * an arrangement by applying it and then restoring the current one.
 */
#include "draw/view/ToolsPalette.h"

#include "draw/PaintSession.h"
#include "ui/Accessible.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace lumisona::draw {

namespace {

constexpr int IconSize = 24;

// A small picture of what the tool does.
QIcon toolIcon(Tool tool)
{
    // Drawn on a transparent pixmap of the button's icon size, so only the strokes show.
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 2));
    switch (tool) {
    case Tool::Fill:
        p.fillRect(4, 8, 16, 12, Qt::darkCyan);
        p.drawRect(4, 8, 16, 12);
        break;
    case Tool::Rectangle:
        p.drawRect(4, 6, 16, 12);
        break;
    case Tool::Ellipse:
        p.drawEllipse(3, 5, 18, 14);
        break;
    case Tool::Sine:
        // Twenty points make one full sine period: at i = 5 the point lies 7 pixels below the
        // middle line, at 19, and at i = 15 seven above, at 5.
        for (int i = 0; i < 20; ++i)
            p.drawPoint(i + 2, 12 + int(std::lround(7 * std::sin(i * std::numbers::pi * 0.1))));
        break;
    case Tool::Line:
        p.drawLine(3, 21, 21, 3);
        break;
    case Tool::Point:
        p.setBrush(Qt::black);
        p.drawEllipse(8, 8, 8, 8);
        break;
    case Tool::Spray:
        for (QPoint d : {QPoint(12, 12), QPoint(7, 9), QPoint(16, 7), QPoint(9, 16), QPoint(17, 15), QPoint(12, 5),
                         QPoint(5, 14), QPoint(19, 11), QPoint(13, 19)})
            p.drawPoint(d);
        break;
    case Tool::Magnifier:
        p.drawEllipse(4, 4, 11, 11);
        p.drawLine(14, 14, 21, 21);
        break;
    case Tool::Selection:
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.drawRect(3, 5, 18, 14);
        break;
    case Tool::Eraser:
        p.fillRect(5, 8, 14, 9, Qt::white);
        p.drawRect(5, 8, 14, 9);
        break;
    case Tool::Listen:
        p.drawPolygon(
            QPolygon({QPoint(4, 9), QPoint(8, 9), QPoint(13, 4), QPoint(13, 20), QPoint(8, 15), QPoint(4, 15)}));
        // Angles are in sixteenths of a degree: a 120-degree arc from -60 to +60 degrees, facing
        // right.
        p.drawArc(12, 7, 8, 10, -60 * 16, 120 * 16);
        break;
    case Tool::PickColour:
        p.drawLine(6, 18, 16, 8);
        p.setBrush(Qt::black);
        p.drawEllipse(15, 4, 6, 6);
        break;
    case Tool::None:
        break;
    }
    return QIcon(pixmap);
}

QToolButton* toolButton(const QString& name, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    // Every button made here is checkable; the area buttons are built separately, so they are not.
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setIconSize(QSize(IconSize, IconSize));
    return b;
}

QSlider* optionSlider(const char* name, int min, int max, int value, const QString& spokenName, const QString& hint,
                      QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    ui::accessible::describe(s, spokenName, hint);
    s->setMinimumWidth(80);
    return s;
}

} // namespace

ToolsPalette::ToolsPalette(PaintSession& session, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session)
{
    setObjectName(QStringLiteral("ToolsPalette"));
    setWindowTitle(QStringLiteral("Herramientas de dibujo"));
    // Becomes the dialog's own layout, which arrange fetches back through layout().
    auto* groups = new QGridLayout(this);
    groups->setContentsMargins(4, 4, 4, 4);
    // The groups must exist before arrange, which places them by their order in m_groups.
    m_groups = {buildTools(), buildLineOptions(), buildToggles(), buildSliders(), buildAreaButtons()};
    arrange(Arrangement::Row);
    // A fixed-size constraint makes the dialog take its layout's size hint, so it shrinks and
    // grows with each arrangement.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void ToolsPalette::arrange(Arrangement arrangement)
{
    m_arrangement = arrangement;
    auto* groups = static_cast<QGridLayout*>(layout());
    // Every group is taken out first, so none keeps its cell from the other arrangement.
    for (QWidget* group : m_groups)
        groups->removeWidget(group);
    for (int i = 0; i < int(m_groups.size()); ++i) {
        if (arrangement == Arrangement::Row)
            groups->addWidget(m_groups[std::size_t(i)], 0, i);
        else
            groups->addWidget(m_groups[std::size_t(i)], i, 0, Qt::AlignLeft);
    }
    // Forcing the layout now lets adjustSize, and sizeIn after it, read the new size at once
    // instead of after the next event-loop pass.
    groups->invalidate();
    groups->activate();
    adjustSize();
}

QSize ToolsPalette::sizeIn(Arrangement arrangement)
{
    // Applies the asked arrangement, reads the size, then puts back the one shown, so the dialog
    // is laid out twice on the way.
    const Arrangement now = m_arrangement;
    arrange(arrangement);
    const QSize size = this->size();
    arrange(now);
    return size;
}

QWidget* ToolsPalette::buildTools()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int t = 0; t < ToolCount; ++t) {
        const auto tool = Tool(t);
        QToolButton* b = toolButton(QStringLiteral("toolButton%1").arg(t), toolName(tool), box);
        b->setIcon(toolIcon(tool));
        m_toolButtons[std::size_t(t)] = b;
        // Two rows filled column by column: tool 5 sits in row 1, column 2.
        grid->addWidget(b, t % 2, t / 2);
        // A tool is taken on the mouse press (see eventFilter); the keyboard clicks.
        b->installEventFilter(this);
        connect(b, &QToolButton::clicked, this, [this, t] { choose(t, true); });
    }
    return box;
}

QWidget* ToolsPalette::buildLineOptions()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* styles = new QHBoxLayout;
    auto* styleGroup = new QButtonGroup(box);
    struct Sample {
        LineStyle style;
        Qt::PenStyle pen;
        QString spokenName;
    };
    // Style samples in button order; the pen style only draws each button's icon.
    const Sample samples[] = {
        {LineStyle::Dot, Qt::DotLine, QStringLiteral("Línea de puntos")},
        {LineStyle::Dash, Qt::DashLine, QStringLiteral("Línea de trazos")},
        {LineStyle::DashDot, Qt::DashDotLine, QStringLiteral("Línea de trazo y punto")},
        {LineStyle::DashDotDot, Qt::DashDotDotLine, QStringLiteral("Línea de trazo y dos puntos")},
        {LineStyle::Solid, Qt::SolidLine, QStringLiteral("Línea continua")}};
    for (const auto& [style, pen, spokenName] : samples) {
        QToolButton* b =
            toolButton(QStringLiteral("lineStyle%1").arg(int(style)), QStringLiteral("Estilo de linea."), box);
        ui::accessible::describe(b, spokenName);
        QPixmap pixmap(IconSize, IconSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(QPen(Qt::black, 1, pen));
        p.drawLine(1, 12, 23, 12);
        p.end();
        b->setIcon(QIcon(pixmap));
        // The button group is exclusive, so only one style is checked at a time; Solid starts
        // checked. Only clicks write the style into the session, so this starting check is never
        // sent to it.
        b->setChecked(style == LineStyle::Solid);
        styleGroup->addButton(b);
        styles->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, style = style] { chooseStyle(style); });
    }
    column->addLayout(styles);

    auto* widthRow = new QHBoxLayout;
    // Width 1 to 40, starting at 1; showWidth keeps the label and the session's line width in step
    // with the slider.
    m_widthSlider = optionSlider("lineWidthSlider", 1, 40, 1, QStringLiteral("Grosor de líneas"),
                                 QStringLiteral("Grosor de lineas"), box);
    m_widthLabel = new QLabel(QStringLiteral("1"), box);
    m_widthLabel->setObjectName(QStringLiteral("lineWidthLabel"));
    m_widthLabel->setMinimumWidth(20);
    widthRow->addWidget(m_widthSlider);
    widthRow->addWidget(m_widthLabel);
    column->addLayout(widthRow);
    connect(m_widthSlider, &QSlider::valueChanged, this, &ToolsPalette::showWidth);

    auto* shapes = new QHBoxLayout;
    auto* shapeGroup = new QButtonGroup(box);
    for (const bool square : {true, false}) {
        QToolButton* b = toolButton(square ? QStringLiteral("squarePointButton") : QStringLiteral("roundPointButton"),
                                    QStringLiteral("Forma de punto"), box);
        b->setText(square ? QStringLiteral("■") : QStringLiteral("●"));
        ui::accessible::describe(b, square ? QStringLiteral("Punto cuadrado") : QStringLiteral("Punto redondo"));
        // Square starts checked; as with the styles, only a click writes the point shape to the
        // session.
        b->setChecked(square);
        shapeGroup->addButton(b);
        shapes->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, square] { m_session.options().squarePoints = square; });
    }
    column->addLayout(shapes);
    return box;
}

QWidget* ToolsPalette::buildToggles()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Builds a checkable text button bound to one boolean field of the options through a member
    // pointer. toggled also fires when showOptions sets the state, which writes the same value
    // back.
    auto toggle = [&](const char* name, const QString& caption, const QString& hint, bool DrawingOptions::*flag) {
        QToolButton* b = toolButton(QLatin1String(name), hint, box);
        b->setText(caption);
        ui::accessible::describe(b, caption);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::toggled, this, [this, flag](bool on) { m_session.options().*flag = on; });
        return b;
    };
    m_fillToggle =
        toggle("fillToggle", QStringLiteral("Relleno"), QStringLiteral("relleno/no relleno"), &DrawingOptions::fill);
    m_joinToggle = toggle("joinPointsToggle", QStringLiteral("Unir puntos"), QStringLiteral("(no) unir  puntos "),
                          &DrawingOptions::joinPoints);
    m_rainbowToggle = toggle("rainbowToggle", QStringLiteral("Arco iris"), QStringLiteral("Dale color a tu vida!"),
                             &DrawingOptions::rainbow);
    m_fadeToggle =
        toggle("autofadeToggle", QStringLiteral("AutoFade"), QStringLiteral("AutoFade"), &DrawingOptions::autofade);
    grid->addWidget(m_fillToggle, 0, 0);
    grid->addWidget(m_joinToggle, 1, 0);
    grid->addWidget(m_rainbowToggle, 0, 1);
    grid->addWidget(m_fadeToggle, 1, 1);
    m_pasteOverBox = new QCheckBox(QStringLiteral("Pegar encima"), box);
    m_pasteOverBox->setObjectName(QStringLiteral("pasteOverBox"));
    m_pasteOverBox->setToolTip(QStringLiteral("Si :Sobre poner imagen; No: Combinar imagen; al pegar"));
    ui::accessible::describe(m_pasteOverBox, QStringLiteral("Pegar encima"));
    // Checked before the connection is made, so the starting state sends neither the option nor
    // pasteOverChanged.
    m_pasteOverBox->setChecked(true);
    connect(m_pasteOverBox, &QCheckBox::toggled, this, [this](bool on) {
        m_session.options().pasteOver = on;
        emit pasteOverChanged(on);
    });
    grid->addWidget(m_pasteOverBox, 2, 0, 1, 2);
    return box;
}

QWidget* ToolsPalette::buildSliders()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Ranges and starting values: rainbow interval 1 to 5 from 1, fade step 1 to 10 from 1, spray
    // density 1 to 40 from 10, spray diameter 3 to 50 from 15. None reaches the session until its
    // slider moves.
    QSlider* interval = optionSlider("rainbowIntervalSlider", 1, 5, 1, QStringLiteral("Intervalo del arco iris"),
                                     QStringLiteral("Arco iris"), box);
    QSlider* fade =
        optionSlider("fadeStepSlider", 1, 10, 1, QStringLiteral("Paso del AutoFade"), QStringLiteral("AutoFade"), box);
    QSlider* density = optionSlider("sprayDensitySlider", 1, 40, 10, QStringLiteral("Densidad del spray"),
                                    QStringLiteral("Densidad del Spray"), box);
    QSlider* diameter = optionSlider("sprayDiameterSlider", 3, 50, 15, QStringLiteral("Diámetro del spray"),
                                     QStringLiteral("Diametro Spray"), box);
    grid->addWidget(interval, 0, 0);
    grid->addWidget(fade, 1, 0);
    grid->addWidget(density, 0, 1);
    grid->addWidget(diameter, 1, 1);
    connect(interval, &QSlider::valueChanged, this, [this](int v) { m_session.options().rainbowInterval = v; });
    // The fade keeps the direction it is going in.
    connect(fade, &QSlider::valueChanged, this, [this](int v) {
        int& step = m_session.options().fadeStep;
        // Only the size comes from the slider: a step of -3 moved to 5 becomes -5.
        step = step < 0 ? -v : v;
    });
    connect(density, &QSlider::valueChanged, this, [this](int v) { m_session.options().sprayDensity = v; });
    connect(diameter, &QSlider::valueChanged, this, [this](int v) { m_session.options().sprayDiameter = v; });
    return box;
}

bool ToolsPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Double-clicks are caught as well, so a quick second press on a tool counts as another press
    // instead of reaching the button.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        for (int t = 0; t < ToolCount; ++t) {
            if (watched != m_toolButtons[std::size_t(t)])
                continue;
            // A press of any button is swallowed, so the button never toggles itself; only the
            // left button chooses a tool.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                choose(t, false);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ToolsPalette::chooseTool(Tool tool)
{
    const int number = int(tool);
    // The magnifier and numbers from ToolCount up mean no tool: the pressed tool, if any, is
    // pressed again to release it. The magnifier's own toggle is never touched here.
    if (tool == Tool::Magnifier || number >= ToolCount) {
        if (m_pressedTool >= 0)
            toolPressed(m_pressedTool); // pressed again: no tool
        return;
    }
    // A tool already pressed is left as it is, unlike a click, which would release it.
    if (m_pressedTool != number)
        toolPressed(number);
}

void ToolsPalette::choose(int tool, bool buttonToggledItself)
{
    // A keyboard click has already turned the button over; the rules below decide again.
    if (buttonToggledItself)
        m_toolButtons[std::size_t(tool)]->toggle();
    // With the button turned back, a keyboard click on an unchecked magnifier reaches
    // magnifierPressed still unchecked and switches it on.
    if (Tool(tool) == Tool::Magnifier)
        magnifierPressed();
    else
        toolPressed(tool);
}

QWidget* ToolsPalette::buildAreaButtons()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    auto button = [&](const char* name, const QString& caption, const QString& hint, int row, int column) {
        auto* b = new QToolButton(box);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        grid->addWidget(b, row, column);
        return b;
    };
    connect(button("copyButton", QStringLiteral("Copiar"), QStringLiteral("Copiar área"), 0, 0), &QToolButton::clicked,
            this, &ToolsPalette::copyRequested);
    connect(button("cutButton", QStringLiteral("Cortar"), QStringLiteral("Cortar área"), 1, 0), &QToolButton::clicked,
            this, &ToolsPalette::cutRequested);
    connect(button("pasteButton", QStringLiteral("Pegar"), QStringLiteral("Pegar área"), 2, 0), &QToolButton::clicked,
            this, &ToolsPalette::pasteRequested);
    connect(button("mirrorHorizontalButton", QStringLiteral("↔"),
                   QStringLiteral("Invertir área Horiz (Retrogradacion)"), 0, 1),
            &QToolButton::clicked, this, [this] { emit mirrorRequested(true); });
    connect(button("mirrorVerticalButton", QStringLiteral("↕"), QStringLiteral("Invertir área Vert (Inversion)"), 1, 1),
            &QToolButton::clicked, this, [this] { emit mirrorRequested(false); });
    connect(button("colourChangeButton", QStringLiteral("Color"),
                   QStringLiteral("Cambiar un color por otro, en un área."), 2, 1),
            &QToolButton::clicked, this, &ToolsPalette::colourChangeRequested);
    connect(button("statisticsButton", QStringLiteral("Estadistica"),
                   QStringLiteral("Cuanto hay de cada canal en el área seleccionada."), 3, 0),
            &QToolButton::clicked, this, &ToolsPalette::statisticsRequested);
    return box;
}

// With tool 2 pressed, pressing 4 unchecks 2, checks 4 and sets the session's tool to 4; pressing
// 4 again unchecks it and sets Tool::None.
void ToolsPalette::toolPressed(int tool)
{
    QToolButton* pressed = m_toolButtons[std::size_t(tool)];
    if (m_pressedTool == tool) {
        // The pressed tool pressed again: no tool at all.
        pressed->setChecked(false);
        m_pressedTool = -1;
        m_session.setTool(Tool::None);
        return;
    }
    if (m_pressedTool >= 0)
        m_toolButtons[std::size_t(m_pressedTool)]->setChecked(false);
    pressed->setChecked(true);
    m_pressedTool = tool;
    m_session.setTool(Tool(tool));
}

// The magnifier is not one of the exclusive tools: it leaves the pressed tool shown.
void ToolsPalette::magnifierPressed()
{
    QToolButton* b = m_toolButtons[std::size_t(Tool::Magnifier)];
    // The button's own check state is the magnifier's state; m_pressedTool is left alone, so the
    // exclusive tool stays shown beside it.
    const bool on = !b->isChecked();
    b->setChecked(on);
    if (on) {
        m_session.setTool(Tool::Magnifier);
    } else {
        m_session.setTool(m_session.tool());
        emit magnifierSwitchedOff();
    }
}

void ToolsPalette::showWidth(int width)
{
    m_widthLabel->setText(QString::number(width));
    m_session.options().lineWidth = width;
}

void ToolsPalette::chooseStyle(LineStyle style) { m_session.options().lineStyle = style; }

void ToolsPalette::widthKey(int key)
{
    // Keys 1 to 9 map to (key - 1) × 5 with a floor of 1: "1" gives 1, "2" gives 5 and "9" gives
    // 40.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        m_widthSlider->setValue(std::max(1, (key - Qt::Key_1) * 5));
    // setValue already calls showWidth when the value changes; this call also covers an unchanged
    // value and every other key.
    showWidth(m_widthSlider->value());
}

void ToolsPalette::keyPressEvent(QKeyEvent* event)
{
    widthKey(event->key());
    // Passed on afterwards so the dialog still handles its own keys.
    QDialog::keyPressEvent(event);
}

void ToolsPalette::showOptions()
{
    const DrawingOptions& options = m_session.options();
    // Setting a toggle fires toggled, which writes the same value back; a change of paste-over
    // also emits pasteOverChanged. Only these three states are shown.
    m_fillToggle->setChecked(options.fill);
    m_joinToggle->setChecked(options.joinPoints);
    m_pasteOverBox->setChecked(options.pasteOver);
}

// The session's tool, which can be the magnifier, unlike pressedTool.
Tool ToolsPalette::tool() const { return m_session.tool(); }

} // namespace lumisona::draw

/*
 * Gives each drawing tool its Spanish button name and the hint the canvas shows for it. Both are
 * fixed strings chosen by a switch over Tool.
 */
#include "draw/DrawingTool.h"

namespace lumisona::draw {

QString toolName(Tool tool)
{
    // None, and any value outside the listed tools, falls out of the switch and gets an empty
    // name.
    switch (tool) {
    case Tool::Fill:
        return QStringLiteral("Rellenar");
    case Tool::Rectangle:
        return QStringLiteral("Rectangulos");
    case Tool::Ellipse:
        return QStringLiteral("Circulos");
    case Tool::Sine:
        return QStringLiteral("Sinusoide");
    case Tool::Line:
        return QStringLiteral("Lineas");
    case Tool::Point:
        return QStringLiteral("Dibujar Puntos");
    case Tool::Spray:
        return QStringLiteral("Spray");
    case Tool::Magnifier:
        return QStringLiteral("Lupa");
    case Tool::Selection:
        return QStringLiteral("Seleccionar area");
    case Tool::Eraser:
        return QStringLiteral("Borrar");
    case Tool::Listen:
        return QStringLiteral("Escuchar");
    case Tool::PickColour:
        return QStringLiteral("Recoger color");
    case Tool::None:
        break;
    }
    return {};
}

QString toolHint(Tool tool)
{
    // Only Rectangle, Ellipse and Line get this sentence appended. In PaintSession a right press
    // on them starts Sizing, the right release switches to Repeating, and each later right click
    // stamps a copy.
    const QString shapes = QStringLiteral(" Con el botón derecho: arrastre para darle tamaño; después cada clic "
                                          "derecho estampa una copia.");
    switch (tool) {
    case Tool::Fill:
        // Fill and PickColour act on a single left click; the other hints describe left-button
        // drags.
        return QStringLiteral("Rellenar: un clic izquierdo pinta con el color elegido el área del color que toca.");
    case Tool::Rectangle:
        return QStringLiteral("Rectangulos: arrastre con el botón izquierdo de una esquina a la otra.") + shapes;
    case Tool::Ellipse:
        return QStringLiteral("Circulos: arrastre con el botón izquierdo de un borde al otro.") + shapes;
    case Tool::Sine:
        return QStringLiteral("Sinusoide: arrastre con el botón izquierdo desde donde empieza la onda.");
    case Tool::Line:
        return QStringLiteral("Lineas: arrastre con el botón izquierdo de un extremo al otro.") + shapes;
    case Tool::Point:
        return QStringLiteral("Dibujar Puntos: arrastre con el botón izquierdo para pintar notas con el color "
                              "elegido; suenan mientras las pinta.");
    case Tool::Spray:
        return QStringLiteral("Spray: arrastre con el botón izquierdo para rociar notas.");
    case Tool::Magnifier:
        return QStringLiteral("Lupa: arrastre con el botón izquierdo el área que la lupa muestra.");
    case Tool::Selection:
        return QStringLiteral("Seleccionar area: arrastre con el botón izquierdo el área a copiar, cortar o "
                              "invertir.");
    case Tool::Eraser:
        return QStringLiteral("Borrar: arrastre con el botón izquierdo para borrar notas.");
    case Tool::Listen:
        return QStringLiteral("Escuchar: arrastre con el botón izquierdo para oír las notas que toca.");
    case Tool::PickColour:
        return QStringLiteral("Recoger color: un clic izquierdo toma el color de la nota que toca.");
    case Tool::None:
        break;
    }
    // None, and any value not listed, gets this general prompt. Its middle-button sentence matches
    // PaintSession::press, where the middle button only moves the play position.
    return QStringLiteral("Elija una herramienta en \"Herramientas\" (H) para pintar. El botón del medio "
                          "lleva la posición de tocar al lugar.");
}

} // namespace lumisona::draw

#include "draw/DrawingTool.h"

namespace lumisona::draw {

QString toolName(Tool tool)
{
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

} // namespace lumisona::draw

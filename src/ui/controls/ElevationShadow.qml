import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow under a rounded shape, the deeper the higher the shape is
// lifted. Place it behind the shape, filling it.
RectangularGlow {
    id: shadow

    property real elevation
    property real radius

    glowRadius: elevation
    spread: 0
    cornerRadius: radius + glowRadius
    transform: Translate {
        y: shadow.elevation / 3
    }
}

import QtQuick
import Tovana

// A soft shadow under a rounded shape, the deeper the higher the shape is
// lifted. Place it behind the shape, filling it.
SoftGlow {
    id: shadow

    property real elevation
    property real radius

    glowRadius: elevation
    cornerRadius: radius + glowRadius
    transform: Translate {
        y: shadow.elevation / 3
    }
}

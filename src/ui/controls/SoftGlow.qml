import QtQuick

// A soft glow around a rounded rectangle, drawn as a stack of faint rounded
// rectangles instead of a blur shader: it needs no graphics effects module
// (the Windows Qt has none) and shows with every scene graph backend,
// Qt Quick's software renderer included. Fill the shape it glows around. The
// properties mean what they meant for the rectangular glow it replaces, and
// the look follows that glow as measured on screen: at the shape's edge
// about 0.38 of the colour (more with `spread`, 0 to 1), fading with the
// square of the distance to nothing about 2.2 glow radii out.
Item {
    id: glow

    property real glowRadius
    property real spread: 0
    property real cornerRadius: glowRadius
    property color color

    readonly property real reach: 2.2 * glowRadius * (1 - spread)
    readonly property real strengthAtEdge: Math.min(1, 0.38 + 0.45 * spread)
    // Each layer adds 1 / count of the glow's strength: twelve keep each step
    // below two levels of 8-bit colour at the strongest shadow.
    readonly property int layerCount: glowRadius > 4 ? 12 : 6
    // The alpha of each layer, outermost first. Where the outermost n layers
    // overlap, the glow shows n / count of its strength. Shadows are faint:
    // a layer's share is often less than one step of the renderer's 8-bit
    // alpha, which would round it away or double it, so each layer gets
    // whole steps and what it cannot show is carried to the next.
    readonly property var layerAlphas: {
        const alphas = [];
        let shown = 0;
        for (let n = 1; n <= layerCount; ++n) {
            const wanted = color.a * strengthAtEdge * n / layerCount;
            const alpha = Math.max(0, Math.round(255 * (1 - (1 - wanted) / (1 - shown))) / 255);
            alphas.push(alpha);
            shown = 1 - (1 - shown) * (1 - alpha);
        }
        return alphas;
    }

    Repeater {
        model: glow.layerCount

        Rectangle {
            required property int index

            // Layer `fromOutside` (1 for the outermost) reaches where the fade
            // (1 - d / reach)^2 has fallen to (fromOutside - 0.5) / count, so
            // the number of layers over a point traces that curve.
            readonly property int fromOutside: index + 1
            readonly property real extent: glow.reach * (1 - Math.sqrt((fromOutside - 0.5) / glow.layerCount))
            readonly property real alpha: glow.layerAlphas[index]

            visible: alpha > 0
            anchors.fill: parent
            anchors.margins: -extent
            radius: Math.max(0, glow.cornerRadius - glow.glowRadius) + extent
            antialiasing: true
            color: Qt.rgba(glow.color.r, glow.color.g, glow.color.b, alpha)
        }
    }
}

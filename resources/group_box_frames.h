#pragma once

class QGroupBox;

namespace velabrin {

// Has `frame` drawn as the application's style draws a group box, without its first frame
// loading every image-format plugin installed. Fusion, the style where no desktop gives one,
// draws the frame from a PNG of its own that it opens by file name, and QImageReader asks each
// plugin in turn whether it reads the file before it falls back on its own PNG reader: three
// libraries opened and linked for a picture of Qt's own. Under any other style the frame is left
// to the style as it is.
void DrawFrameWithoutImagePlugins(QGroupBox &frame);

} // namespace velabrin

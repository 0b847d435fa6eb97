#pragma once

#include <QString>

// Makes the Material icon font of the system available to the application
// and names its family. Loads the file once; later calls only name it.
[[nodiscard]] QString loadIconFont();

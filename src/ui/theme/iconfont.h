#pragma once

#include <QString>

// The Material icon fonts built into the client: the filled style and the
// outlined one. Each loads its file once and names its family; later calls
// only name it.
[[nodiscard]] QString loadIconFont();
[[nodiscard]] QString loadOutlinedIconFont();

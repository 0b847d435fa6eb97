#include "platform/schemehandlerquery.h"

#include <qt_windows.h>
#include <shlwapi.h>

// The shell's associations know the handlers: a scheme is handled when its
// "open" verb has a command, wherever it was registered (per user or for the machine).
QCoro::Task<bool> schemeMayHaveHandler(QString scheme)
{
    DWORD length = 0;
    const HRESULT result
        = AssocQueryStringW(ASSOCF_IS_PROTOCOL, ASSOCSTR_COMMAND, reinterpret_cast<const wchar_t *>(scheme.utf16()), L"open", nullptr, &length);
    // S_FALSE is the length of the command, asked for without a buffer.
    co_return result == S_OK || result == S_FALSE;
}

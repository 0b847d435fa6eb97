#pragma once

#include <atomic>
#include <unknwn.h>

// Reference counting and QueryInterface for a COM object the client hands to
// Windows, implementing `Interface`; queryMore() answers for any further
// interface. Made with new and handed over in a ComPtr, which takes the
// first reference (MinGW's ComPtr adds one on construction).
template<typename Interface>
class WindowsComObject : public Interface
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **object) override
    {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (id == __uuidof(IUnknown) || id == __uuidof(Interface)) {
            *object = static_cast<Interface *>(this);
            AddRef();
            return S_OK;
        }
        return queryMore(id, object);
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    virtual ~WindowsComObject() = default;

    virtual HRESULT queryMore(REFIID /*id*/, void ** /*object*/) { return E_NOINTERFACE; }

private:
    std::atomic<ULONG> m_references = 0;
};

// The framework takes a plain `const char*` text as ASCII: a byte above 127 becomes the Latin-1
// character of that byte, so the UTF-8 of "·" reads "Â·" on screen. Its debug builds assert on
// such a text; this file keeps that check in any build of the test programs it is linked into.
// Those are linked with the framework's plain-text entry points wrapped (--wrap, see
// tests/CMakeLists.txt): each call lands here first, and a text with a byte above 127 fails the
// running test (or, before any test runs, the whole program) with the text and where it came from.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace
{
bool isPlainAscii (const char* text, std::size_t maxBytes = SIZE_MAX) noexcept
{
    if (text == nullptr)
        return true;
    for (std::size_t i = 0; i < maxBytes && text[i] != 0; ++i)
        if (static_cast<unsigned char> (text[i]) > 127)
            return false;
    return true;
}

// The text with its bytes above 127 as \xNN, and the function the call came from.
std::string describe (const char* text, std::size_t maxBytes, const void* caller)
{
    std::string out = "a plain char text with bytes above 127 reached the framework: \"";
    static const char* const hex = "0123456789abcdef";
    for (std::size_t i = 0; i < maxBytes && text[i] != 0 && i < 400; ++i)
    {
        const auto b = static_cast<unsigned char> (text[i]);
        if (b > 127)
            out += std::string ("\\x") + hex[b >> 4] + hex[b & 15];
        else
            out += static_cast<char> (b);
    }
    out += "\" (make it juce::String::fromUTF8 / CharPointer_UTF8)";
    // Where the call came from, as `addr2line -Cfie FILE OFFSET` reads it.
    Dl_info info {};
    if (dladdr (caller, &info) != 0 && info.dli_fname != nullptr)
    {
        char offset[32];
        std::snprintf (offset, sizeof (offset), "0x%zx",
                       static_cast<std::size_t> (static_cast<const char*> (caller) - static_cast<const char*> (info.dli_fbase)));
        out += std::string (" from ") + info.dli_fname + " " + offset;
    }
    return out;
}

std::mutex& earlyLock()
{
    static std::mutex m;
    return m;
}

std::vector<std::string>& earlyFindings()
{
    static std::vector<std::string> found;
    return found;
}

void report (const char* text, std::size_t maxBytes, const void* caller)
{
    auto message = describe (text, maxBytes, caller);
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
    {
        ADD_FAILURE() << message;
        return;
    }
    const std::lock_guard<std::mutex> hold (earlyLock());
    earlyFindings().push_back (std::move (message));
}

void check (const char* text, const void* caller)
{
    if (! isPlainAscii (text))
        report (text, SIZE_MAX, caller);
}

// What was found outside any test (static tables, the program's set-up) fails the program.
class EarlyFindings : public ::testing::Environment
{
public:
    void SetUp() override { reportAndClear(); }
    void TearDown() override { reportAndClear(); }

private:
    static void reportAndClear()
    {
        const std::lock_guard<std::mutex> hold (earlyLock());
        for (const auto& message : earlyFindings())
            ADD_FAILURE() << message;
        earlyFindings().clear();
    }
};

[[maybe_unused]] const auto* const earlyFindingsEnvironment = ::testing::AddGlobalTestEnvironment (new EarlyFindings());
} // namespace

// The wrapped entry points: each is declared under the name the linker gives the call (the
// framework's symbol with "__wrap_" before it) and calls the framework's own ("__real_").
#define VARN_CALLER __builtin_extract_return_addr (__builtin_return_address (0))
#define VARN_SYMBOL(name) __asm__ (name)

// juce::String::String (const char*) and (const char*, size_t)
void realString1 (juce::String*, const char*) VARN_SYMBOL ("__real__ZN4juce6StringC1EPKc");
void realString2 (juce::String*, const char*) VARN_SYMBOL ("__real__ZN4juce6StringC2EPKc");
void realStringN1 (juce::String*, const char*, std::size_t) VARN_SYMBOL ("__real__ZN4juce6StringC1EPKcm");
void realStringN2 (juce::String*, const char*, std::size_t) VARN_SYMBOL ("__real__ZN4juce6StringC2EPKcm");
// juce::String::String (CharPointer_ASCII)
void realAscii1 (juce::String*, juce::CharPointer_ASCII) VARN_SYMBOL ("__real__ZN4juce6StringC1ENS_17CharPointer_ASCIIE");
void realAscii2 (juce::String*, juce::CharPointer_ASCII) VARN_SYMBOL ("__real__ZN4juce6StringC2ENS_17CharPointer_ASCIIE");
// juce::var::var (const char*) and juce::var::operator= (const char*)
void realVar1 (juce::var*, const char*) VARN_SYMBOL ("__real__ZN4juce3varC1EPKc");
void realVar2 (juce::var*, const char*) VARN_SYMBOL ("__real__ZN4juce3varC2EPKc");
juce::var& realVarAssign (juce::var*, const char*) VARN_SYMBOL ("__real__ZN4juce3varaSEPKc");
// juce::translate (const char*)
juce::String realTranslate (const char*) VARN_SYMBOL ("__real__ZN4juce9translateEPKc");
// juce::operator+ (const char*, const juce::String&)
juce::String realPlus (const char*, const juce::String&) VARN_SYMBOL ("__real__ZN4juceplEPKcRKNS_6StringE");
// juce::StringArray::StringArray (const char* const*), (const char* const*, int) and
// (const std::initializer_list<const char*>&)
void realArray1 (juce::StringArray*, const char* const*) VARN_SYMBOL ("__real__ZN4juce11StringArrayC1EPKPKc");
void realArray2 (juce::StringArray*, const char* const*) VARN_SYMBOL ("__real__ZN4juce11StringArrayC2EPKPKc");
void realArrayN1 (juce::StringArray*, const char* const*, int) VARN_SYMBOL ("__real__ZN4juce11StringArrayC1EPKPKci");
void realArrayN2 (juce::StringArray*, const char* const*, int) VARN_SYMBOL ("__real__ZN4juce11StringArrayC2EPKPKci");
void realList1 (juce::StringArray*, const std::initializer_list<const char*>&)
    VARN_SYMBOL ("__real__ZN4juce11StringArrayC1ERKSt16initializer_listIPKcE");
void realList2 (juce::StringArray*, const std::initializer_list<const char*>&)
    VARN_SYMBOL ("__real__ZN4juce11StringArrayC2ERKSt16initializer_listIPKcE");

void wrapString1 (juce::String*, const char*) VARN_SYMBOL ("__wrap__ZN4juce6StringC1EPKc");
void wrapString2 (juce::String*, const char*) VARN_SYMBOL ("__wrap__ZN4juce6StringC2EPKc");
void wrapStringN1 (juce::String*, const char*, std::size_t) VARN_SYMBOL ("__wrap__ZN4juce6StringC1EPKcm");
void wrapStringN2 (juce::String*, const char*, std::size_t) VARN_SYMBOL ("__wrap__ZN4juce6StringC2EPKcm");
void wrapAscii1 (juce::String*, juce::CharPointer_ASCII) VARN_SYMBOL ("__wrap__ZN4juce6StringC1ENS_17CharPointer_ASCIIE");
void wrapAscii2 (juce::String*, juce::CharPointer_ASCII) VARN_SYMBOL ("__wrap__ZN4juce6StringC2ENS_17CharPointer_ASCIIE");
void wrapVar1 (juce::var*, const char*) VARN_SYMBOL ("__wrap__ZN4juce3varC1EPKc");
void wrapVar2 (juce::var*, const char*) VARN_SYMBOL ("__wrap__ZN4juce3varC2EPKc");
juce::var& wrapVarAssign (juce::var*, const char*) VARN_SYMBOL ("__wrap__ZN4juce3varaSEPKc");
juce::String wrapTranslate (const char*) VARN_SYMBOL ("__wrap__ZN4juce9translateEPKc");
juce::String wrapPlus (const char*, const juce::String&) VARN_SYMBOL ("__wrap__ZN4juceplEPKcRKNS_6StringE");
void wrapArray1 (juce::StringArray*, const char* const*) VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC1EPKPKc");
void wrapArray2 (juce::StringArray*, const char* const*) VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC2EPKPKc");
void wrapArrayN1 (juce::StringArray*, const char* const*, int) VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC1EPKPKci");
void wrapArrayN2 (juce::StringArray*, const char* const*, int) VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC2EPKPKci");
void wrapList1 (juce::StringArray*, const std::initializer_list<const char*>&)
    VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC1ERKSt16initializer_listIPKcE");
void wrapList2 (juce::StringArray*, const std::initializer_list<const char*>&)
    VARN_SYMBOL ("__wrap__ZN4juce11StringArrayC2ERKSt16initializer_listIPKcE");

namespace
{
void checkAll (const char* const* texts, int count, const void* caller)
{
    for (int i = 0; texts != nullptr && (count < 0 ? texts[i] != nullptr : i < count); ++i)
        check (texts[i], caller);
}

void checkN (const char* text, std::size_t maxBytes, const void* caller)
{
    if (! isPlainAscii (text, maxBytes))
        report (text, maxBytes, caller);
}
} // namespace

void wrapString1 (juce::String* self, const char* text) { check (text, VARN_CALLER); realString1 (self, text); }
void wrapString2 (juce::String* self, const char* text) { check (text, VARN_CALLER); realString2 (self, text); }
void wrapStringN1 (juce::String* self, const char* text, std::size_t n) { checkN (text, n, VARN_CALLER); realStringN1 (self, text, n); }
void wrapStringN2 (juce::String* self, const char* text, std::size_t n) { checkN (text, n, VARN_CALLER); realStringN2 (self, text, n); }
void wrapAscii1 (juce::String* self, juce::CharPointer_ASCII text) { check (text.getAddress(), VARN_CALLER); realAscii1 (self, text); }
void wrapAscii2 (juce::String* self, juce::CharPointer_ASCII text) { check (text.getAddress(), VARN_CALLER); realAscii2 (self, text); }
void wrapVar1 (juce::var* self, const char* text) { check (text, VARN_CALLER); realVar1 (self, text); }
void wrapVar2 (juce::var* self, const char* text) { check (text, VARN_CALLER); realVar2 (self, text); }
juce::var& wrapVarAssign (juce::var* self, const char* text) { check (text, VARN_CALLER); return realVarAssign (self, text); }
juce::String wrapTranslate (const char* text) { check (text, VARN_CALLER); return realTranslate (text); }
juce::String wrapPlus (const char* text, const juce::String& rest) { check (text, VARN_CALLER); return realPlus (text, rest); }
void wrapArray1 (juce::StringArray* self, const char* const* texts) { checkAll (texts, -1, VARN_CALLER); realArray1 (self, texts); }
void wrapArray2 (juce::StringArray* self, const char* const* texts) { checkAll (texts, -1, VARN_CALLER); realArray2 (self, texts); }
void wrapArrayN1 (juce::StringArray* self, const char* const* texts, int n) { checkAll (texts, n, VARN_CALLER); realArrayN1 (self, texts, n); }
void wrapArrayN2 (juce::StringArray* self, const char* const* texts, int n) { checkAll (texts, n, VARN_CALLER); realArrayN2 (self, texts, n); }
void wrapList1 (juce::StringArray* self, const std::initializer_list<const char*>& texts)
{
    for (auto* t : texts)
        check (t, VARN_CALLER);
    realList1 (self, texts);
}
void wrapList2 (juce::StringArray* self, const std::initializer_list<const char*>& texts)
{
    for (auto* t : texts)
        check (t, VARN_CALLER);
    realList2 (self, texts);
}

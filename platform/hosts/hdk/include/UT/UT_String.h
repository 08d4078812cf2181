#pragma once
// SDK header: UT/UT_String.h
// Houdini's C string. Made from a pointer it only refers to the text, which
// must outlive it; harden makes it hold a copy of its own. Copies are always
// hardened. Null until given a text.

#include <cstring>
#include <memory>
#include <string>

class UT_String {
public:
    UT_String() = default;
    UT_String(const char *str) : myData(str) {}
    UT_String(const UT_String &other) { harden(other.myData); }
    UT_String &operator=(const UT_String &other) {
        if (this != &other)
            harden(other.myData);
        return *this;
    }
    ~UT_String() = default;

    // Holds a copy of the text it refers to, or of str.
    void harden() { harden(myData); }
    void harden(const char *str) {
        if (!str) {
            myData = nullptr;
            myOwned.reset();
            return;
        }
        auto copy = std::make_unique<std::string>(str);
        myData = copy->c_str();
        myOwned = std::move(copy);
    }
    bool isHard() const { return myOwned && myData == myOwned->c_str(); }

    // True when the text is there and not empty.
    bool isstring() const { return myData && *myData; }
    unsigned length() const { return myData ? static_cast<unsigned>(std::strlen(myData)) : 0; }
    const char *buffer() const { return myData; }
    const char *c_str() const { return myData; }
    operator const char *() const { return myData; }

private:
    const char *myData = nullptr;
    std::unique_ptr<std::string> myOwned;
};

#pragma once
// SDK header: PRM/PRM_Name.h
// A parameter's or menu entry's token and label. Both are borrowed: the
// strings live as long as the plug-in that names them. An empty name (no
// token) ends a menu.

class PRM_Name {
public:
    constexpr PRM_Name(const char *token = nullptr, const char *label = nullptr) : myToken(token), myLabel(label) {}

    constexpr const char *getToken() const { return myToken; }
    constexpr const char *getLabel() const { return myLabel; }

private:
    const char *myToken;
    const char *myLabel;
};

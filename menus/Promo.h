/*
 * Holds one shared object, built on the first Instance() call; Peek() never builds it and gives
 * null before that and after DeleteInstance().
 */
#pragma once

#include <string>

// The promotion hook: every operation is empty.
class Promo {
public:
    static Promo* Instance()
    {
        if (!instance_)
            instance_ = new Promo();
        return instance_;
    }
    static Promo* Peek() { return instance_; }
    static void DeleteInstance()
    {
        delete instance_;
        instance_ = nullptr;
    }

    void Start() {}
    void OpenLink(const std::string& /*link*/) {}

    bool enabled = false;

private:
    static inline Promo* instance_ = nullptr;
};

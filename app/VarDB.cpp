#include "app/VarDB.h"

#include <mutex>

VarDB* VarDB::Instance()
{
    static VarDB store;
    return &store;
}

int VarDB::GetInt(const std::string& name, int defaultValue) const
{
    std::shared_lock lock(mutex_);
    auto it = ints_.find(name);
    return it == ints_.end() ? defaultValue : it->second;
}

std::string VarDB::GetString(const std::string& name, const std::string& defaultValue) const
{
    std::shared_lock lock(mutex_);
    auto it = strings_.find(name);
    return it == strings_.end() ? defaultValue : it->second;
}

void VarDB::SetInt(const std::string& name, int value)
{
    std::unique_lock lock(mutex_);
    ints_[name] = value;
}

void VarDB::SetString(const std::string& name, const std::string& text)
{
    std::unique_lock lock(mutex_);
    strings_[name] = text;
}

bool VarDB::HasInt(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    return ints_.count(name) != 0;
}

bool VarDB::HasString(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    return strings_.count(name) != 0;
}

void VarDB::Copy(const std::string& destination, const std::string& source)
{
    std::unique_lock lock(mutex_);
    auto i = ints_.find(source);
    if (i != ints_.end())
        ints_[destination] = i->second;
    auto s = strings_.find(source);
    if (s != strings_.end())
        strings_[destination] = s->second;
}

void VarDB::Clear()
{
    std::unique_lock lock(mutex_);
    ints_.clear();
    strings_.clear();
}

void VarDB::Remove(const std::string& name)
{
    std::unique_lock lock(mutex_);
    ints_.erase(name);
    strings_.erase(name);
}

#pragma once
// The framework's root class: a virtual destructor and an overridable serialisation
// that does nothing by default. Copying is not allowed, as in the framework.

class CArchive;

class CObject
{
public:
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& /*ar*/) {}

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};

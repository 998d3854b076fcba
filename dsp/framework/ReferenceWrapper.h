#pragma once

namespace tulmar
{

/** A non-owning reference to an object, used to pass long-lived objects (layouts, histograms,
    coefficient sets) through parameter maps. The caller keeps the object alive while the map is in
    use. Two wrappers are equal when they refer to the same object. X is normally a const type,
    e.g. ReferenceWrapper<MultiChannelLayout const>. */
template <typename X>
class ReferenceWrapper
{
public:
    ReferenceWrapper (X& object) noexcept : pointer (&object) {}
    ReferenceWrapper (X&&) = delete; // would dangle

    X& get() const noexcept { return *pointer; }
    operator X&() const noexcept { return *pointer; }
    X* getPointer() const noexcept { return pointer; }

    bool operator== (const ReferenceWrapper& other) const noexcept { return pointer == other.pointer; }
    bool operator!= (const ReferenceWrapper& other) const noexcept { return pointer != other.pointer; }

private:
    X* pointer;
};

} // namespace tulmar

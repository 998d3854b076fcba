#pragma once

// One sample vector of the measuring library (global namespace, used as Vector<float>).

/** A count of elements and a pointer to them, owning or not.

    An owning vector's samples come from tlmfVecAlloc and are released with tlmfFree when the
    vector is cleared or destroyed; a non-owning one (normally a Section) only points at samples
    that live elsewhere. Algorithms take their vector input as `const Vector<float>&` and write
    their vector output into a `Vector<float>&`, so a Section can be passed wherever a vector is
    expected. Vectors are not copyable (a copy would release the samples twice); sections are. */
template <typename T>
class Vector
{
public:
    class Section;

    Vector() noexcept = default;

    /** An owning vector of `count` zeroed elements (none for count <= 0). Throws std::bad_alloc. */
    explicit Vector (int count);

    Vector (const Vector&) = delete;
    Vector& operator= (const Vector&) = delete;

    Vector (Vector&& other) noexcept : numElements (other.numElements), data (other.data), ownsData (other.ownsData)
    {
        other.numElements = 0;
        other.data = nullptr;
        other.ownsData = false;
    }

    Vector& operator= (Vector&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            numElements = other.numElements;
            data = other.data;
            ownsData = other.ownsData;
            other.numElements = 0;
            other.data = nullptr;
            other.ownsData = false;
        }
        return *this;
    }

    ~Vector() { clear(); }

    /** Releases owned samples; afterwards 0 elements, no data, not owning. */
    void clear() noexcept;

    /** Replaces the contents by `count` owned, zeroed elements. Throws std::bad_alloc. */
    void allocate (int count);

    int size() const noexcept { return numElements; }
    int getNumElements() const noexcept { return numElements; }
    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    bool isOwningData() const noexcept { return ownsData; }

    T& operator[] (int index) noexcept { return data[index]; }
    const T& operator[] (int index) const noexcept { return data[index]; }

    T* begin() noexcept { return data; }
    T* end() noexcept { return data + (numElements > 0 ? numElements : 0); }
    const T* begin() const noexcept { return data; }
    const T* end() const noexcept { return data + (numElements > 0 ? numElements : 0); }

    int numElements = 0;
    T* data = nullptr;
    bool ownsData = false;

protected:
    Vector (int count, T* samples) noexcept : numElements (count), data (samples) {}
};

/** A non-owning view of `count` samples at a pointer: a channel window of a container or a stretch
    of a work buffer. Copying a section copies the view; destroying it releases nothing. */
template <typename T>
class Vector<T>::Section : public Vector<T>
{
public:
    Section (int count, T* samples) noexcept : Vector<T> (count, samples) {}
    Section (const Section& other) noexcept : Vector<T> (other.numElements, other.data) {}

    Section& operator= (const Section& other) noexcept
    {
        this->numElements = other.numElements;
        this->data = other.data;
        return *this;
    }

    virtual ~Section() = default;
};

extern template class Vector<float>;

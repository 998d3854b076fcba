#pragma once

#include <vector>

namespace tulmar::Tree
{

/** A node of a tree of objects of type T (T derives from Node<T>). The tree owns nothing:
    destroying a node neither detaches it from its parent nor destroys its children. */
template <typename T>
class Node
{
public:
    Node() = default;
    Node (const Node&) = delete;
    Node& operator= (const Node&) = delete;
    virtual ~Node() = default;

    /** The node this one was added to; null for a root. */
    T* getParent() const noexcept { return parent; }

    /** The children in tree order (not owned). */
    const std::vector<T*>& getChildren() const noexcept { return children; }

protected:
    T* parent = nullptr;
    std::vector<T*> children;
};

} // namespace tulmar::Tree

/*
 * Decides between OpenGL and JUCE's software painting as the editor moves from parent to parent.
 * The message thread attaches the context in followParent; the context's thread then reads the
 * renderer's name and posts it back to rendererNamed, which may fall back to software. A non-empty
 * softwareReason is the whole of that decision: once it is set nothing here clears it, and
 * followParent no longer attaches.
 */
#include "editor/EditorOpenGLContext.h"

#include "editor/OpenGLDisplay.h"

#include <cstdlib>

EditorOpenGLContext::Choice EditorOpenGLContext::parseChoice (const juce::String& text)
{
    const auto word = text.trim();
    if (word.equalsIgnoreCase ("opengl"))
        return Choice::openGL;
    if (word.equalsIgnoreCase ("software"))
        return Choice::software;
    return Choice::automatic;
}

EditorOpenGLContext::Choice EditorOpenGLContext::environmentChoice()
{
    static const Choice choice = [] {
        const char* text = std::getenv ("ORVALA_EDITOR_RENDERER");
        return parseChoice (text != nullptr ? juce::String::fromUTF8 (text) : juce::String());
    }();
    return choice;
}

bool EditorOpenGLContext::namesSoftwareRasterizer (const juce::String& renderer)
{
    for (const auto* word : { "llvmpipe", "softpipe", "swrast", "software" })
        if (renderer.containsIgnoreCase (word))
            return true;
    return false;
}

bool EditorOpenGLContext::displayOffersOpenGLContexts()
{
    static const bool offered = OpenGLDisplay::offersContexts();
    return offered;
}

EditorOpenGLContext::EditorOpenGLContext (Choice c, std::function<bool()> offersOpenGL)
    : choice (c), displayOffersOpenGL (std::move (offersOpenGL))
{
    context.setRenderer (this);
    // A reason set from the start makes paintsWithSoftware() true, so followParent returns before
    // it asks the display.
    if (choice == Choice::software)
        softwareReason = "chosen by ORVALA_EDITOR_RENDERER";
}

EditorOpenGLContext::~EditorOpenGLContext()
{
    detach();
}

void EditorOpenGLContext::followParent (juce::Component& editor)
{
    auto* parent = editor.getParentComponent();
    if (parent == nullptr)
    {
        detach();
        return;
    }
    // The second test keeps repeated hierarchy callbacks under the same parent from tearing the
    // context down and making it again.
    if (paintsWithSoftware() || context.getTargetComponent() == parent)
        return;
    if (displayOffersOpenGL == nullptr || ! displayOffersOpenGL())
    {
        useSoftware ("no OpenGL on this display");
        return;
    }
    if (auto* peer = editor.getPeer())
        peer->setCurrentRenderingEngine (0);
    detach();
    context.attachTo (*parent);
}

void EditorOpenGLContext::detach()
{
    context.detach();
}

juce::String EditorOpenGLContext::describe() const
{
    if (paintsWithSoftware())
        return "software renderer (" + softwareReason + ")";
    if (rendererName.isNotEmpty())
        return "OpenGL (" + rendererName + ")";
    return "undecided";
}

void EditorOpenGLContext::newOpenGLContextCreated()
{
    // The context's thread, inside JUCE's render loop: a detach from the message thread waits for
    // this loop, so the name is posted, never handed over by waiting.
    const auto* text = juce::gl::glGetString (juce::gl::GL_RENDERER);
    const auto name = text != nullptr ? juce::String::fromUTF8 (reinterpret_cast<const char*> (text)) : juce::String();
    // The owner may be deleted before the message runs; the weak reference is then null and the
    // name is dropped.
    juce::MessageManager::callAsync ([weak = self, name] {
        if (auto* owner = weak.get())
            owner->rendererNamed (name);
    });
}

void EditorOpenGLContext::rendererNamed (const juce::String& name)
{
    // A context that cannot name its renderer is not one to paint with either.
    rendererName = name.isNotEmpty() ? name : juce::String ("unnamed renderer");
    // An automatic choice given "llvmpipe" ends here with software painting; a forced openGL keeps
    // the context and just records the name. The reason uses the stored name, so an empty one
    // reads "unnamed renderer".
    if (choice == Choice::automatic && (name.isEmpty() || namesSoftwareRasterizer (name)))
        useSoftware ("OpenGL would render on " + rendererName + ", a software rasterizer");
    if (onRendererNamed != nullptr)
        onRendererNamed();
}

void EditorOpenGLContext::useSoftware (const juce::String& reason)
{
    softwareReason = reason;
    detach();
}

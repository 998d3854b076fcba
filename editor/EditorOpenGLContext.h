#pragma once

#include <juce_opengl/juce_opengl.h>

#include <functional>

/** The editor's OpenGL context: attached to the component the host gives the editor (its
    parent), so that JUCE paints the host's component and the editor in it through OpenGL, and
    detached while the editor has no parent.

    Once a context exists it names its renderer (GL_RENDERER, read on the context's thread and
    handed to the message thread). A software rasterizer (Mesa's llvmpipe, softpipe or swrast, or
    any renderer that calls itself a software one) would render the whole window again on the
    context's thread for every frame, which costs far more than JUCE's software renderer, which
    repaints only what changed: the context is then detached for good and the editor paints with
    the software renderer. A display that offers no OpenGL at all never gets a context (JUCE would
    take the host down trying to make one there).

    The environment variable `ORVALA_EDITOR_RENDERER` (read once per process) forces a choice:
    "opengl" keeps the context whatever renders it, "software" never attaches one; unset or any
    other value, the choice is made as above.

    Message thread, apart from the renderer callbacks, which JUCE calls on the context's thread
    and which never wait for the message thread.

    @code
    EditorOpenGLContext openGL;                 // a member of the editor
    void parentHierarchyChanged() override { openGL.followParent (*this); }
    ~Editor() override { openGL.detach(); }     // before the views go
    @endcode */
class EditorOpenGLContext : private juce::OpenGLRenderer
{
public:
    enum class Choice
    {
        automatic, ///< OpenGL unless the context turns out to be a software rasterizer
        openGL,    ///< OpenGL whenever the display offers it
        software   ///< JUCE's software renderer, never a context
    };

    /** "opengl" or "software" (in any case, blanks around ignored) force that choice; anything
        else is automatic. */
    static Choice parseChoice (const juce::String& text);
    /** The choice `ORVALA_EDITOR_RENDERER` names; read the first time this is called. */
    static Choice environmentChoice();
    /** Whether a renderer's name (GL_RENDERER) names a software rasterizer. */
    static bool namesSoftwareRasterizer (const juce::String& renderer);

    /** `displayOffersOpenGL` tells whether a context can be made on the display at all; it is
        asked once, when the context would first attach. */
    explicit EditorOpenGLContext (Choice choice = environmentChoice(),
                                  std::function<bool()> displayOffersOpenGL = displayOffersOpenGLContexts);
    ~EditorOpenGLContext() override;

    /** Follows the parent of `editor`: without one the context is detached; with one it is
        attached to that parent (unless already, or unless the editor paints with the software
        renderer). */
    void followParent (juce::Component& editor);

    /** Detaches the context; blocks until its thread has let go of it. */
    void detach();

    /** The component the context is attached to, or null. */
    juce::Component* getTarget() const noexcept { return context.getTargetComponent(); }
    /** Whether a native context exists (attached and on the screen). */
    bool isAttached() const noexcept { return context.isAttached(); }

    /** True once the editor paints with JUCE's software renderer for good: by choice, for want of
        OpenGL on the display or because the context named a software rasterizer. */
    bool paintsWithSoftware() const noexcept { return softwareReason.isNotEmpty(); }
    /** The context's GL_RENDERER; empty until a context has named it. */
    const juce::String& getRendererName() const noexcept { return rendererName; }
    /** Whether it is settled how the editor paints: with the software renderer, or on a context
        that has named its renderer. */
    bool hasChosen() const noexcept { return paintsWithSoftware() || rendererName.isNotEmpty(); }
    /** What paints the editor, in words: "OpenGL (<renderer>)", "software renderer (<why>)", or
        "undecided" before that is known. */
    juce::String describe() const;

    /** Called on the message thread whenever a context has named its renderer (after the
        software fallback, if any). */
    std::function<void()> onRendererNamed;

    /** Whether a context of JUCE's pixel format can be made on the display (X11 with GLX 1.3 and
        a matching frame-buffer configuration); asked of the X server once per process. */
    static bool displayOffersOpenGLContexts();

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
    void rendererNamed (const juce::String& name);
    void useSoftware (const juce::String& reason);

    const Choice choice;
    std::function<bool()> displayOffersOpenGL;
    juce::String rendererName, softwareReason;
    juce::OpenGLContext context;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorOpenGLContext)
    /** Made on the message thread; the context's thread only copies it. */
    const juce::WeakReference<EditorOpenGLContext> self { this };

    JUCE_DECLARE_NON_COPYABLE (EditorOpenGLContext)
};

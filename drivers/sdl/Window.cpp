/*
 * Connects an SDL2 window to the game: input and focus go in, finished frames go out. Open must
 * succeed first; it starts SDL video, makes the window, then the GL context, then checks the
 * driver's version, and a failed step tears down what the earlier ones made. After that PumpEvents
 * drains SDL's queue each frame, translating key codes and buttons with the two mapping helpers,
 * and SwapBuffers shows what was drawn. Both do nothing while there is no window. The handles live
 * in Impl, whose Close serves failed opens and the destructor alike.
 */
#include "drivers/sdl/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/text/Log.h"

namespace jv::drivers {
namespace {

// The range tests rely on SDL numbering these keys in unbroken runs, and on Key listing its
// letters, digits, F-keys and keypad digits in the same order. SDLK_c, for example, is SDLK_a + 2
// and becomes Key::A + 2. Reordering Key would silently remap the keyboard.
Key MapKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
    // SDL numbers keypad 0 after keypad 9, so the run starting at keypad 1 cannot cover it.
    case SDLK_KP_0: return Key::Keypad0;
    case SDLK_KP_ENTER: return Key::KeypadEnter;
    case SDLK_KP_PERIOD: return Key::KeypadPeriod;
    case SDLK_KP_PLUS: return Key::KeypadPlus;
    case SDLK_KP_MINUS: return Key::KeypadMinus;
    case SDLK_KP_MULTIPLY: return Key::KeypadMultiply;
    case SDLK_KP_DIVIDE: return Key::KeypadDivide;
    case SDLK_RETURN: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_UP: return Key::UpArrow;
    case SDLK_DOWN: return Key::DownArrow;
    case SDLK_LEFT: return Key::LeftArrow;
    case SDLK_RIGHT: return Key::RightArrow;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_MINUS: return Key::Minus;
    case SDLK_EQUALS: return Key::Equals;
    case SDLK_COMMA: return Key::Comma;
    case SDLK_PERIOD: return Key::Period;
    case SDLK_SLASH: return Key::Slash;
    case SDLK_SEMICOLON: return Key::Semicolon;
    case SDLK_QUOTE: return Key::Quote;
    case SDLK_LEFTBRACKET: return Key::LeftBracket;
    case SDLK_RIGHTBRACKET: return Key::RightBracket;
    case SDLK_BACKSLASH: return Key::Backslash;
    case SDLK_BACKQUOTE: return Key::BackQuote;
    // PumpEvents passes this value on to InputFeed without a check, so Key::None also stands for a
    // pressed key that has no mapping.
    default: return Key::None;
    }
}

// On false, out is left unwritten, so the caller must test the result before using it. Side
// buttons of a mouse end up here.
bool MapButton(uint8_t b, MouseButton& out) {
    switch (b) {
    case SDL_BUTTON_LEFT: out = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: out = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: out = MouseButton::Middle; return true;
    default: return false;
    }
}

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Set once SDL video has started, so that Close quits SDL only after a successful start.
    bool sdlStarted = false;
    // The pointer mode last asked of SDL; PumpEvents compares against it to switch only on a
    // change.
    bool relative = false;

    // Releases in reverse order of creation: the context belongs to the window, and both need SDL
    // running. Clearing the fields makes a second call harmless, which happens when Open fails and
    // the destructor runs later.
    void Close() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // SDL_Quit shuts down all SDL subsystems, not just video, so other users of SDL must be
        // finished by then.
        if (sdlStarted) SDL_Quit();
        context = nullptr;
        window = nullptr;
        sdlStarted = false;
    }
};

// impl_ exists from construction on, so the other methods use it without a null check and test
// only the window inside it.
Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() { impl_->Close(); }

bool Window::isOpen() const { return impl_->window != nullptr; }

bool Window::Open(const WindowOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("[Window] SDL video could not start: ") + SDL_GetError());
        return false;
    }
    impl_->sdlStarted = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both. Set later, they would not affect this window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                     o.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!impl_->window) {
        Log::Error(std::string("[Window] the window could not be made: ") + SDL_GetError());
        impl_->Close();
        return false;
    }
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) {
        Log::Error(std::string("[Window] no OpenGL 3.3 core context: ") + SDL_GetError());
        impl_->Close();
        return false;
    }
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    // epoxy returns ten times the major version plus the minor, so 3.3 gives 33 and 4.6 gives 46.
    // It asks the current context, which is why the context is made current first.
    if (epoxy_gl_version() < 33) {
        Log::Error("[Window] OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version()));
        impl_->Close();
        return false;
    }
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    // The window system may grant another size than the one requested, so the real size is read
    // back.
    SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, and building a std::string from null is undefined.
    glRenderer_ = renderer ? renderer : "";
    // Makes SDL send SDL_TEXTINPUT events, the source of typed text in PumpEvents.
    SDL_StartTextInput();
    closeRequested_ = false;
    return true;
}

void Window::PumpEvents() {
    if (!impl_->window) return;
    InputFeed::SetKeyboardPresent(true);
    InputFeed::SetMousePresent(true);
    // The game asks for a captured pointer through the cursor lock.
    const bool wantRelative = Input::cursorLocked();
    // Switched before the queue is drained, so the motion events below are read in the mode the
    // game now wants.
    if (wantRelative != impl_->relative) {
        SDL_SetRelativeMouseMode(wantRelative ? SDL_TRUE : SDL_FALSE);
        impl_->relative = wantRelative;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: closeRequested_ = true; break;
        case SDL_KEYDOWN:
            // SDL repeats key-down events while a key is held; dropping the repeats gives one
            // Press per physical press. Repeated letters still arrive as text input.
            if (!e.key.repeat) InputFeed::Press(MapKey(e.key.keysym.sym));
            break;
        case SDL_KEYUP: InputFeed::Release(MapKey(e.key.keysym.sym)); break;
        // The view points into e, which the next SDL_PollEvent overwrites, so the text has to be
        // consumed during this call.
        case SDL_TEXTINPUT: InputFeed::Type(std::string_view(e.text.text)); break;
        case SDL_MOUSEMOTION:
            // A captured pointer has only movement, no useful position. SDL's y grows downward, so
            // it is negated here: moving up by 5 arrives as -5 and is passed on as +5. The
            // absolute branch mirrors it instead: at height 720, row 0 becomes 719 and row 719
            // becomes 0.
            if (impl_->relative)
                InputFeed::MoveMouseBy(Vector2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)));
            else // bottom-left origin, y up
                InputFeed::MoveMouseTo(Vector2(static_cast<float>(e.motion.x),
                                               static_cast<float>(height_ - 1 - e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            MouseButton b;
            if (!MapButton(e.button.button, b)) break;
            if (e.type == SDL_MOUSEBUTTONDOWN) InputFeed::PressMouse(b);
            else InputFeed::ReleaseMouse(b);
            break;
        }
        case SDL_MOUSEWHEEL:
            InputFeed::Scroll(Vector2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)));
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this for resizes by the user and by the program alike. The stored height
            // must stay current because the mouse flip above uses it.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                SDL_GL_GetDrawableSize(impl_->window, &width_, &height_);
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys released while away would otherwise stay held.
                InputFeed::ReleaseAll();
                // Events can arrive while no engine exists, so its presence is tested before
                // Current is used.
                if (Engine::Exists()) Engine::Current().SetFocus(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (Engine::Exists()) Engine::Current().SetFocus(true);
            }
            break;
        default: break;
        }
    }
}

void Window::SwapBuffers() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

} // namespace jv::drivers

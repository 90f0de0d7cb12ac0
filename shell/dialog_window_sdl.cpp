// SDL2 + OpenGL + Dear ImGui back end of the shell dialogs' window. ImGui's
// own SDL back end reads the global mouse state, which events pushed into
// the queue do not move; this file feeds ImGui from the events instead and
// uses only ImGui's fixed-function OpenGL renderer.
#include "shell/dialog_window_sdl.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

#include "foundation/debug_sink.h"
#include "gldevice/sdl_video.h"
#include "shell/setup_dialog.h"

namespace zx {

namespace {

// Text of the dialogs: a proportional font when the system has one, ImGui's
// built-in bitmap font otherwise. Condensed first: its widths are the closest
// to those the layout was drawn for.
constexpr const char* DIALOG_FONT_FILES[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
constexpr float DIALOG_FONT_PIXELS = 13.0f;

// Events of our own that only end a waiting pump().
uint32_t wake_event_type()
{
    static const uint32_t s_ui32Type = SDL_RegisterEvents(1);
    return s_ui32Type;
}

// ImGui counts left, right, middle as 0, 1, 2, while SDL's numbers put middle before right, so the
// value cannot simply be shifted. Other buttons give -1, and begin_frame() then leaves MouseDown
// alone.
int imgui_mouse_button(uint8_t sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Works on the current ImGui context, so open() calls it after making its own current. The
// WindowBg colour set here is also what end_frame() clears the frame to.
void apply_dialog_style()
{
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.FrameRounding = 2.0f;
    style.FramePadding = ImVec2(4.0f, 3.0f);
    style.ItemInnerSpacing = ImVec2(4.0f, 4.0f);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.13f, 0.13f, 0.14f, 1.0f);
}

ImVec2 pixel_pos(const DialogRectC& r)
{
    return ImVec2(static_cast<float>(dialog_x_pixels(r.m_i32X)),
                  static_cast<float>(dialog_y_pixels(r.m_i32Y)));
}

// Position and size are rounded separately, so a bottom edge can lie a pixel away from the
// converted sum: y 1 and height 1 give 2 + 2 = 4, while 2 units convert to 5.
ImVec2 pixel_size(const DialogRectC& r)
{
    return ImVec2(static_cast<float>(dialog_x_pixels(r.m_i32Width)),
                  static_cast<float>(dialog_y_pixels(r.m_i32Height)));
}

} // namespace

int32_t dialog_x_pixels(int32_t units) { return units * 2; }
// Multiplies before dividing, and the + 1 rounds non-negative values to the nearest pixel: 5 units
// are 11.67 pixels, and 36 / 3 gives 12; 1 unit is 2.33, and 8 / 3 gives 2.
int32_t dialog_y_pixels(int32_t units) { return (units * 7 + 1) / 3; }

// ---- the controls column -------------------------------------------------

void draw_dialog_controls(DialogControlsC& c)
{
    // The results describe this frame only. Clearing the rectangles too means a closed list leaves
    // none behind from the frame before.
    c.m_bPlayPressed = false;
    c.m_bExitPressed = false;
    c.m_bListOpen = false;
    c.m_rEntryRects.clear();
    // Disabling nests: while this outer level is disabled, the inner BeginDisabled(false) around
    // the list cannot enable it again.
    ImGui::BeginDisabled(!c.m_bEnabled);

    // The default push button wears a border, as on the platform it came from.
    ImGui::SetCursorPos(pixel_pos(DIALOG_PLAY_RECT));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0.75f, 0.75f, 0.80f, 1.0f));
    c.m_bPlayPressed = ImGui::Button("play", pixel_size(DIALOG_PLAY_RECT));
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    ImGui::SetCursorPos(pixel_pos(DIALOG_EXIT_RECT));
    c.m_bExitPressed = ImGui::Button("exit", pixel_size(DIALOG_EXIT_RECT));

    // Centred in its row; the box and its label both toggle it.
    const ImVec2 box = pixel_pos(DIALOG_FULLSCREEN_RECT);
    const float row = pixel_size(DIALOG_FULLSCREEN_RECT).y;
    // Centres by the checkbox's real height: a 13 pixel font with 3 pixels of padding on both
    // sides is 19 high, so a 23 pixel row starts it 2 lower. A row that is too small starts it at
    // the top.
    ImGui::SetCursorPos(ImVec2(box.x, box.y + std::max(0.0f, (row - ImGui::GetFrameHeight()) * 0.5f)));
    // Drawn before the list, so a click here enables or disables the list within the same frame.
    ImGui::Checkbox("Fullscreen", &c.m_bFullscreen);

    // The list draws its own narrow arrow and clips the entry shown before
    // it: ImGui's square arrow would leave too little room for "1280 x 1024".
    const ImVec2 list_pos = pixel_pos(DIALOG_LIST_RECT);
    const ImVec2 list = pixel_size(DIALOG_LIST_RECT);
    ImGui::SetCursorPos(list_pos);
    ImGui::SetNextItemWidth(list.x);
    ImGui::BeginDisabled(!c.m_bFullscreen);
    // Without entries the count is 0, which leaves the list empty and also makes any selection
    // count as none.
    const int32_t count = c.m_bListEntries ? static_cast<int32_t>(RESOLUTIONS.size()) : 0;
    // Guards the index into RESOLUTIONS further down. It is taken before the list can change the
    // selection, but a click there only stores an index below count, so a true value stays right;
    // a first choice shows its text one frame later.
    const bool selected = c.m_i32Selection >= 0 && c.m_i32Selection < count;
    // ImGui derives a combo's height from the font and the frame padding, so the padding is worked
    // out from the wanted height: 28 pixels with a 13 pixel font need 7.5 above and below.
    const float padding_y = std::max(0.0f, (list.y - ImGui::GetFontSize()) * 0.5f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, padding_y));
    const bool open = ImGui::BeginCombo("##resolution", "",
                                        ImGuiComboFlags_HeightLargest | ImGuiComboFlags_NoArrowButton);
    // Popped whether or not the list opened, to balance the push, and before the entries are
    // drawn, so that the tall padding shapes only the closed box.
    ImGui::PopStyleVar();
    if (open) {
        c.m_bListOpen = true;
        for (int32_t i = 0; i < count; ++i) {
            const bool is_selected = i == c.m_i32Selection;
            if (ImGui::Selectable(RESOLUTIONS[static_cast<size_t>(i)].m_pText, is_selected))
                c.m_i32Selection = i;
            if (is_selected)
                ImGui::SetItemDefaultFocus();
            // These refer to the last item submitted, so they must be read before the next entry
            // is drawn. The panel sits at the window's corner, so the numbers are window
            // coordinates, the same ones push_click() takes.
            const ImVec2 lo = ImGui::GetItemRectMin();
            const ImVec2 hi = ImGui::GetItemRectMax();
            c.m_rEntryRects.push_back({lo.x, lo.y, hi.x, hi.y});
        }
        // Has to come before EndCombo(), because it closes the popup that is being filled at that
        // moment.
        if (c.m_bCloseList)
            ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    {
        // After EndCombo() the current window is the panel again, so the text and arrow go over
        // the closed box and not into the popup.
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin = ImGui::GetWindowPos();
        const ImVec2 lo(origin.x + list_pos.x, origin.y + list_pos.y);
        // Rebuilds the box height from the same font size and padding that BeginCombo() used, so
        // text and arrow line up with it.
        const float height = ImGui::GetFontSize() + 2.0f * padding_y;
        const float arrow = 12.0f;
        const float text_x = lo.x + ImGui::GetStyle().FramePadding.x;
        const float arrow_x = lo.x + list.x - arrow;
        // Fetched inside the disabled blocks, because ImGui then fades the colour; these
        // hand-drawn parts would otherwise look enabled when the list is not.
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        if (selected) {
            // Cuts long text off where the arrow's strip begins: with lo.x 520 and list.x 80 that
            // is 520 + 80 - 12 = 588, and the arrow is centred at 588 + 6 - 1 = 593.
            draw->PushClipRect(lo, ImVec2(arrow_x, lo.y + height), true);
            draw->AddText(ImVec2(text_x, lo.y + padding_y), colour,
                          RESOLUTIONS[static_cast<size_t>(c.m_i32Selection)].m_pText);
            draw->PopClipRect();
        }
        const float cx = arrow_x + arrow * 0.5f - 1.0f, cy = lo.y + height * 0.5f;
        draw->AddTriangleFilled(ImVec2(cx - 4.0f, cy - 2.0f), ImVec2(cx + 4.0f, cy - 2.0f),
                                ImVec2(cx, cy + 3.0f), colour);
    }
    // The request lasts one frame and is dropped even when the list was not open, so it cannot
    // close a list opened later.
    c.m_bCloseList = false;
    ImGui::EndDisabled();

    ImGui::EndDisabled();
}

void draw_loading_status(float progress)
{
    ImGui::SetCursorPos(pixel_pos(DIALOG_PROGRESS_RECT));
    // The empty overlay text keeps ImGui from writing its default percentage over the bar.
    ImGui::ProgressBar(progress, pixel_size(DIALOG_PROGRESS_RECT), "");

    static constexpr const char* TEXT = "loading...";
    const ImVec2 at = pixel_pos(DIALOG_LOADING_TEXT_RECT);
    const float right = at.x + pixel_size(DIALOG_LOADING_TEXT_RECT).x;
    // Right-aligned by measuring the text, so it ends at the rectangle's right edge whichever font
    // was loaded.
    ImGui::SetCursorPos(ImVec2(right - ImGui::CalcTextSize(TEXT).x, at.y));
    ImGui::TextUnformatted(TEXT);
}

// ---- the window ----------------------------------------------------------

struct DialogWindowC::ImplC {
    SDL_Window* m_pWindow = nullptr;
    SDL_GLContext m_pContext = nullptr;
    uint32_t m_ui32WindowId = 0;
    // The OpenGL window and context current before open(); close() makes them current again.
    SDL_Window* m_pPreviousWindow = nullptr;
    SDL_GLContext m_pPreviousContext = nullptr;
    ImGuiContext* m_pImGui = nullptr;
    ImGuiContext* m_pPreviousImGui = nullptr;
    // True while this window holds a reference on SDL's video subsystem, which close() must give
    // back exactly once.
    bool m_bVideo = false;
    // Set only after the ImGui renderer started, so that close() does not shut down one that never
    // did.
    bool m_bRenderer = false;
    // Texture name of the picture; 0 means there is none, and begin_frame() fills the area with a
    // plain colour instead.
    GLuint m_uiPicture = 0;
    // The font file's bytes. ImGui's atlas points into them without owning them, so they must stay
    // unchanged until its context is destroyed.
    std::vector<char> m_rFont;
    // Input accepted by take() and not yet applied. begin_frame() may leave part of it for later
    // frames.
    std::deque<SDL_Event> m_rQueue;
    uint64_t m_ui64LastCounter = 0;
    DialogCaptureC m_rCapture;
    bool m_bCaptured = false;

    void take(const SDL_Event& e);
    void upload_picture(const DialogPictureC& picture);
    void load_font();
};

// Keeps only what begin_frame() acts on, and only for this window; SDL_QUIT names no window and is
// always kept. Wake events fall to the default case: they have done their work by ending the wait.
void DialogWindowC::ImplC::take(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (e.motion.windowID == m_ui32WindowId)
            m_rQueue.push_back(e);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == m_ui32WindowId)
            m_rQueue.push_back(e);
        break;
    case SDL_MOUSEWHEEL:
        if (e.wheel.windowID == m_ui32WindowId)
            m_rQueue.push_back(e);
        break;
    case SDL_KEYDOWN:
        // Auto-repeat is dropped, so holding Enter or Escape gives one command and not a stream of
        // them.
        if (e.key.windowID == m_ui32WindowId && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
             e.key.keysym.sym == SDLK_ESCAPE))
            m_rQueue.push_back(e);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID == m_ui32WindowId &&
            (e.window.event == SDL_WINDOWEVENT_CLOSE || e.window.event == SDL_WINDOWEVENT_LEAVE))
            m_rQueue.push_back(e);
        break;
    case SDL_QUIT:
        m_rQueue.push_back(e);
        break;
    default:
        break; // exposure needs nothing: the caller redraws on its own beat
    }
}

void DialogWindowC::ImplC::upload_picture(const DialogPictureC& picture)
{
    if (!picture.m_pRgb)
        return;
    // A picture that is present but unusable is logged and then treated like a missing one; the
    // window opens all the same.
    if (!picture.usable()) {
        debug_printf("Dialog picture %dx%d (%zu bytes) is not usable.\n", picture.m_i32Width,
                     picture.m_i32Height, picture.m_uiSize);
        return;
    }
    glGenTextures(1, &m_uiPicture);
    glBindTexture(GL_TEXTURE_2D, m_uiPicture);
    // OpenGL's default minifying filter needs mipmaps, and none are uploaded, so without this line
    // the texture would be incomplete and not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // Rows are packed without gaps. With OpenGL's default alignment of 4, a picture 6 pixels wide
    // would be read as 20 bytes a row instead of 18 and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, picture.m_i32Width, picture.m_i32Height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, picture.m_pRgb);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void DialogWindowC::ImplC::load_font()
{
    // Read here rather than through ImGui, whose file loader asserts on a
    // missing file.
    for (const char* path : DIALOG_FONT_FILES) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            continue;
        m_rFont.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // The first file with any content ends the search; an empty one lets the next be tried.
        if (!m_rFont.empty())
            break;
    }
    ImGuiIO& io = ImGui::GetIO();
    if (m_rFont.size() > 12) {
        ImFontConfig config;
        // Otherwise the atlas would free the vector's memory itself when it is destroyed.
        config.FontDataOwnedByAtlas = false;
        io.Fonts->AddFontFromMemoryTTF(m_rFont.data(), static_cast<int>(m_rFont.size()),
                                       DIALOG_FONT_PIXELS, &config);
    } else {
        io.Fonts->AddFontDefault();
    }
}

DialogWindowC::DialogWindowC() : m_pImpl(std::make_unique<ImplC>()) {}

DialogWindowC::~DialogWindowC() { close(); }

// Acquires video, window, OpenGL context, ImGui context and renderer in that order, each needing
// the one before. A failure after the video start goes through close(), which undoes just the
// steps that were taken. An already open window is closed first.
bool DialogWindowC::open(const std::string& title, int32_t width_units, int32_t height_units,
                         const DialogPictureC& picture)
{
    close();
    m_sError.clear();
    ImplC& s = *m_pImpl;
    if (std::string why; !start_sdl_video(&why)) {
        m_sError = "no display: " + why;
        return false;
    }
    s.m_bVideo = true;
    // Must be noted before the new context is created, since SDL makes a new context current at
    // once.
    s.m_pPreviousWindow = SDL_GL_GetCurrentWindow();
    s.m_pPreviousContext = SDL_GL_GetCurrentContext();

    // SDL reads these attributes when it creates the window and context, so they come first. The
    // ImGui renderer used here is fixed-function and needs the compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    s.m_pWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   dialog_x_pixels(width_units), dialog_y_pixels(height_units),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!s.m_pWindow) {
        // The message is composed before close(), whose own SDL calls could replace SDL's error
        // text; close() leaves m_sError alone.
        m_sError = std::string("the window could not be created: ") + SDL_GetError();
        close();
        return false;
    }
    s.m_pContext = SDL_GL_CreateContext(s.m_pWindow);
    if (!s.m_pContext || SDL_GL_MakeCurrent(s.m_pWindow, s.m_pContext) != 0) {
        m_sError = std::string("no OpenGL context for the window: ") + SDL_GetError();
        close();
        return false;
    }
    s.m_ui32WindowId = SDL_GetWindowID(s.m_pWindow);
    wake_event_type();

    s.m_pPreviousImGui = ImGui::GetCurrentContext();
    IMGUI_CHECKVERSION();
    s.m_pImGui = ImGui::CreateContext();
    ImGui::SetCurrentContext(s.m_pImGui);
    ImGuiIO& io = ImGui::GetIO();
    // Without a name ImGui neither reads nor writes its settings file in the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "zx_dialog_window";
    apply_dialog_style();
    s.load_font();
    if (!ImGui_ImplOpenGL2_Init()) {
        m_sError = "the dialog renderer could not start";
        close();
        return false;
    }
    s.m_bRenderer = true;
    s.upload_picture(picture);

    // The window was created hidden, so it appears only once everything it needs has succeeded.
    SDL_ShowWindow(s.m_pWindow);
    // Started here so that the first frame's time step does not include the set-up above.
    s.m_ui64LastCounter = SDL_GetPerformanceCounter();
    m_i32QuietFrames = 0;
    m_bCaptureNext = false;
    s.m_bCaptured = false;
    return true;
}

// Every step checks its own handle, so this serves a full close, a half-finished open(), the
// destructor and repeated calls. It tears down in reverse order of open(): ImGui, texture, OpenGL
// context, window, video.
void DialogWindowC::close()
{
    ImplC& s = *m_pImpl;
    // The renderer's shutdown and the texture's deletion act on the current OpenGL context, so the
    // dialog's own must be current, not another window's.
    if (s.m_pContext && s.m_pWindow)
        SDL_GL_MakeCurrent(s.m_pWindow, s.m_pContext);
    if (s.m_pImGui) {
        ImGui::SetCurrentContext(s.m_pImGui);
        if (s.m_bRenderer)
            ImGui_ImplOpenGL2_Shutdown();
        ImGui::DestroyContext(s.m_pImGui);
        ImGui::SetCurrentContext(s.m_pPreviousImGui);
        s.m_pImGui = nullptr;
        s.m_bRenderer = false;
    }
    if (s.m_uiPicture) {
        glDeleteTextures(1, &s.m_uiPicture);
        s.m_uiPicture = 0;
    }
    if (s.m_pContext) {
        // The earlier context is made current before this one is deleted; if there was none, null
        // pointers simply release ours.
        SDL_GL_MakeCurrent(s.m_pPreviousWindow, s.m_pPreviousContext);
        SDL_GL_DeleteContext(s.m_pContext);
        s.m_pContext = nullptr;
    }
    if (s.m_pWindow) {
        SDL_DestroyWindow(s.m_pWindow);
        s.m_pWindow = nullptr;
        // Input left for the dialog must not reach the next window's loop; a
        // close request especially would end playback at once.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_QUIT, SDL_QUIT);
        SDL_FlushEvent(SDL_WINDOWEVENT);
        // This range spans the keyboard, text and mouse event types. Flushing goes by type, not by
        // window, so such events waiting for other windows are lost too.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        SDL_FlushEvent(wake_event_type());
    }
    s.m_rQueue.clear();
    // Only now may the font bytes go: the atlas that pointed to them was destroyed with the ImGui
    // context.
    s.m_rFont.clear();
    s.m_ui32WindowId = 0;
    if (s.m_bVideo) {
        // SDL counts the references, so video keeps running if another holder, such as
        // hold_display(), still has one.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.m_bVideo = false;
    }
}

bool DialogWindowC::is_open() const { return m_pImpl->m_pWindow != nullptr; }

// Waits for the first event only, then drains the rest without waiting. Any event ends the wait,
// even one that take() drops, so the input queue may still be empty afterwards.
void DialogWindowC::pump(int32_t timeout_ms)
{
    ImplC& s = *m_pImpl;
    if (!s.m_pWindow)
        return;
    SDL_Event e;
    bool got = timeout_ms > 0 ? SDL_WaitEventTimeout(&e, timeout_ms) == 1 : SDL_PollEvent(&e) == 1;
    while (got) {
        s.take(e);
        got = SDL_PollEvent(&e) == 1;
    }
}

// Touches only SDL's own queue, which accepts pushes from any thread, and none of this object's
// state. If no pump() is waiting, the event stays queued and the next pump() returns at once, so a
// wake is not lost.
void DialogWindowC::wake()
{
    SDL_Event e{};
    e.type = wake_event_type();
    SDL_PushEvent(&e);
}

// Still true after begin_frame() when input was held back for another frame; a caller should then
// draw again without a long wait.
bool DialogWindowC::input_pending() const { return !m_pImpl->m_rQueue.empty(); }

// Needs an open window, and end_frame() must follow, since the panel begun here is left open for
// the controls. All input goes into ImGui's io before NewFrame(), which reads it from there.
DialogCommandE DialogWindowC::begin_frame()
{
    ImplC& s = *m_pImpl;
    SDL_GL_MakeCurrent(s.m_pWindow, s.m_pContext);
    ImGui::SetCurrentContext(s.m_pImGui);
    ImGuiIO& io = ImGui::GetIO();

    int width = 0, height = 0, drawable_width = 0, drawable_height = 0;
    SDL_GetWindowSize(s.m_pWindow, &width, &height);
    SDL_GL_GetDrawableSize(s.m_pWindow, &drawable_width, &drawable_height);
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    // Mouse positions and layout use window coordinates, while drawing uses the drawable's pixels:
    // 600 against 1200 gives a scale of 2. A window without area keeps the last scale and avoids a
    // division by zero.
    if (width > 0 && height > 0)
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(drawable_width) / width,
                                            static_cast<float>(drawable_height) / height);
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = static_cast<double>(now - s.m_ui64LastCounter) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    // ImGui requires a positive time step, so two frames on the same counter value count as a
    // sixtieth of a second.
    io.DeltaTime = seconds > 0.0 ? static_cast<float>(seconds) : 1.0f / 60.0f;
    s.m_ui64LastCounter = now;

    DialogCommandE command = DialogCommandE::NONE;
    bool changed = false;
    bool applied = false;
    while (!s.m_rQueue.empty()) {
        const SDL_Event& e = s.m_rQueue.front();
        const bool is_change = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                               e.type == SDL_KEYDOWN || e.type == SDL_QUIT ||
                               (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
        // The second change stays at the front for the next frame. Of motion, press, release, this
        // frame applies the motion and the press and stops at the release; motion and wheel never
        // stop the loop.
        if (is_change && changed)
            break;
        changed = changed || is_change;
        applied = true;
        switch (e.type) {
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            // A side button gives -1 and only moves the mouse, yet still counts as this frame's
            // change.
            const int button = imgui_mouse_button(e.button.button);
            if (button >= 0)
                io.MouseDown[button] = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        }
        case SDL_MOUSEWHEEL:
            // Added up because several wheel events can share a frame; ImGui resets both sums when
            // the frame ends.
            io.MouseWheel += static_cast<float>(e.wheel.y);
            io.MouseWheelH += static_cast<float>(e.wheel.x);
            break;
        case SDL_KEYDOWN:
            // Anything but Escape is Enter, because take() lets no other key through. The key goes
            // to the caller as a command, not to ImGui.
            command = e.key.keysym.sym == SDLK_ESCAPE ? DialogCommandE::ESCAPE : DialogCommandE::ENTER;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            else
                command = DialogCommandE::CLOSE;
            break;
        case SDL_QUIT:
            command = DialogCommandE::CLOSE;
            break;
        default:
            break;
        }
        s.m_rQueue.pop_front();
    }
    // end_frame() adds one, so the frame that applied the input itself already counts as 1.
    if (applied)
        m_i32QuietFrames = 0;

    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Without padding, positions set in the panel equal window coordinates. Begin() takes up both
    // values, so they are popped right after it and the list's popup keeps the normal ones.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar(2);

    // The size comes from the layout, not from the picture, which is stretched to fit.
    const ImVec2 size(static_cast<float>(dialog_x_pixels(DIALOG_PICTURE_RECT.m_i32Width)),
                      static_cast<float>(dialog_y_pixels(DIALOG_PICTURE_RECT.m_i32Height)));
    if (s.m_uiPicture) {
        ImGui::SetCursorPos(ImVec2(0.0f, 0.0f));
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(s.m_uiPicture)), size);
    } else {
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), size, IM_COL32(24, 24, 28, 255));
    }
    return command;
}

// Ends the panel and the ImGui frame that begin_frame() started, so the two must be called in
// pairs.
void DialogWindowC::end_frame()
{
    ImplC& s = *m_pImpl;
    ImGui::End();
    ImGui::Render();
    int drawable_width = 0, drawable_height = 0;
    SDL_GL_GetDrawableSize(s.m_pWindow, &drawable_width, &drawable_height);
    glViewport(0, 0, drawable_width, drawable_height);
    const ImVec4 face = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(face.x, face.y, face.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());

    // Read before the swap: after it the back buffer's content is undefined
    // and under Xvfb reads back black.
    if (m_bCaptureNext && drawable_width > 0 && drawable_height > 0) {
        DialogCaptureC& c = s.m_rCapture;
        c.m_i32Width = drawable_width;
        c.m_i32Height = drawable_height;
        // Three bytes a pixel without gaps, which the pack alignment of 1 below ensures: 5 pixels
        // take 15 bytes, not 16.
        const size_t row = static_cast<size_t>(drawable_width) * 3;
        std::vector<uint8_t> bottom_up(row * static_cast<size_t>(drawable_height));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, drawable_width, drawable_height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
        c.m_rRgb.resize(bottom_up.size());
        // OpenGL delivers the bottom row first and the capture is stored top row first: with a
        // height of 3, row 0 is copied from row 2.
        for (int32_t y = 0; y < drawable_height; ++y)
            std::copy_n(bottom_up.data() + row * static_cast<size_t>(drawable_height - 1 - y), row,
                        c.m_rRgb.data() + row * static_cast<size_t>(y));
        s.m_bCaptured = true;
        // Cleared only after a frame was read, so a request made while the drawable has no area
        // waits for a later frame.
        m_bCaptureNext = false;
    }
    SDL_GL_SwapWindow(s.m_pWindow);
    ++m_i32QuietFrames;
}

// Only queues the events: pump() must collect them, and the click then takes two frames, the first
// with motion and press, the second with the release.
void DialogWindowC::push_click(int32_t x, int32_t y)
{
    const uint32_t id = m_pImpl->m_ui32WindowId;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        // SDL_Event is a union, so it is zeroed to keep fields of the previous event from showing
        // through.
        e = SDL_Event{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

void DialogWindowC::push_key(DialogCommandE key)
{
    if (key == DialogCommandE::CLOSE) {
        push_close();
        return;
    }
    if (key == DialogCommandE::NONE)
        return;
    SDL_Event e{};
    // A press alone is enough, since take() ignores key releases; the zeroed repeat field lets it
    // through.
    e.type = SDL_KEYDOWN;
    e.key.windowID = m_pImpl->m_ui32WindowId;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key == DialogCommandE::ESCAPE ? SDLK_ESCAPE : SDLK_RETURN;
    e.key.keysym.scancode = key == DialogCommandE::ESCAPE ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_RETURN;
    SDL_PushEvent(&e);
}

void DialogWindowC::push_close()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_pImpl->m_ui32WindowId;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

// Null from open() until a requested frame has been drawn. The pointer leads into this object, and
// the next capture overwrites what it shows.
const DialogCaptureC* DialogWindowC::capture() const
{
    return m_pImpl->m_bCaptured ? &m_pImpl->m_rCapture : nullptr;
}

std::string DialogWindowC::caption() const
{
    return m_pImpl->m_pWindow ? SDL_GetWindowTitle(m_pImpl->m_pWindow) : std::string();
}

// Window coordinates, which can differ from the drawable's pixels; 0 x 0 when closed. Both
// pointers must be valid.
void DialogWindowC::size(int32_t* width, int32_t* height) const
{
    int w = 0, h = 0;
    if (m_pImpl->m_pWindow)
        SDL_GetWindowSize(m_pImpl->m_pWindow, &w, &h);
    *width = w;
    *height = h;
}

} // namespace zx

/*
 * Builds one group with a colour and a blend mode, then draws a single quad over the whole layout
 * from those two parameters. Both are sampled at the time passed to render, so no state is carried
 * between frames. The base class keeps the group and sets the projection in which the quad's
 * corners are given.
 */
#include "flash_effect.h"

#include <GL/gl.h>

#include "animation/param.h"

namespace {
constexpr int32_t BLEND_NORMAL = 0;
constexpr int32_t BLEND_ADD = 1;
constexpr int32_t BLEND_MULTIPLY = 2;
} // namespace

ZugFlashC::ZugFlashC()
{
    ParamListGroupC* g = add_group("Attributes");
    // The default alpha is 0, so a new effect draws nothing until the colour gains some opacity.
    m_pColor = new ColorParamC(g, "Color", ColorC{1.0f, 1.0f, 1.0f, 0.0f}, 0, 16, true);
    m_pBlend = new IntParamC(g, "Blend", BLEND_NORMAL, 1, 2, true, BLEND_NORMAL, BLEND_MULTIPLY, 1);
    m_pBlend->set_label(BLEND_NORMAL, "Normal");
    m_pBlend->set_label(BLEND_ADD, "Additive");
    m_pBlend->set_label(BLEND_MULTIPLY, "Multiply");
    g->add_param(m_pColor);
    g->add_param(m_pBlend);
}

// Creates no parameters: both pointers stay null, which is why render tests m_pColor first.
ZugFlashC::ZugFlashC(EditableBlockC* liveObject) : ZugEffectBaseC(liveObject) {}

void ZugFlashC::render(int32_t time, DeviceSetC* devices, FrameTimeC*)
{
    if (!m_pColor)
        return;
    const ColorC c = m_pColor->value_at(time);
    const int32_t blend = m_pBlend->value_at(time);
    Box2C l;
    // project_layout stands first in the test so that the effect's box is refreshed even when a
    // transparent colour ends the call.
    if (!project_layout(devices, &l) || c.a <= 0.0f)
        return;

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    if (blend == BLEND_ADD)
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    else if (blend == BLEND_MULTIPLY)
        glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (blend == BLEND_MULTIPLY) {
        // Multiplying by the colour faded toward white by its alpha.
        const float a = c.a;
        // The multiply blend ignores source alpha, so alpha is folded into the colour: red 0.2 at
        // alpha 0.5 gives 1 - 0.5 + 0.1 = 0.6, and alpha 0 gives 1, which changes nothing.
        glColor4f(1.0f - a + c.r * a, 1.0f - a + c.g * a, 1.0f - a + c.b * a, 1.0f);
    } else {
        glColor4f(c.r, c.g, c.b, c.a);
    }
    glBegin(GL_QUADS);
    glVertex2f(l.m_rFirst.x, l.m_rFirst.y);
    glVertex2f(l.m_rSecond.x, l.m_rFirst.y);
    glVertex2f(l.m_rSecond.x, l.m_rSecond.y);
    glVertex2f(l.m_rFirst.x, l.m_rSecond.y);
    glEnd();
    glPopAttrib();
}

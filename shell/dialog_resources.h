/* Resource and control numbers of the player's Windows dialogs, shared by
   dialogs.rc and the Windows back ends. Plain defines: the resource compiler
   reads this file too. Numbers are never reused. */
#pragma once

#define ZX_DIALOG_LOADING 101
#define ZX_DIALOG_SETUP 102
#define ZX_BITMAP_DIALOG_PICTURE 196

#define ZX_CONTROL_PLAY 1
#define ZX_CONTROL_EXIT 2
#define ZX_CONTROL_FULLSCREEN 1000
#define ZX_CONTROL_RESOLUTION 1003
#define ZX_CONTROL_PICTURE 1100
#define ZX_CONTROL_LOADING_TEXT 1101
/* Not in a template: the loading window's progress bar, added at run time. */
#define ZX_CONTROL_PROGRESS 1102

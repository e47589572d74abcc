/*
 * Numbered ids for each longhand style property and each shorthand, stored in one byte and used as
 * indexes into per-property tables such as an element's rule_values_ array.
 */
#pragma once
#include <cstdint>

namespace Rml {

enum class PropertyId : uint8_t {
    // Zero means no property, so a zero-initialised id reads as Invalid.
    Invalid,
    MarginTop, MarginRight, MarginBottom, MarginLeft,
    PaddingTop, PaddingRight, PaddingBottom, PaddingLeft,
    BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth,
    BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    Display, Position, Top, Right, Bottom, Left, Float, Clear, BoxSizing, ZIndex,
    Width, MinWidth, MaxWidth, Height, MinHeight, MaxHeight,
    LineHeight, VerticalAlign, OverflowX, OverflowY, Clip, Visibility, TextOverflow,
    BackgroundColor, Color, CaretColor, ImageColor,
    FontFamily, FontStyle, FontWeight, FontSize, FontKerning, LetterSpacing,
    TextAlign, TextDecoration, TextTransform, WhiteSpace, WordBreak, RowGap, ColumnGap,
    Cursor, Drag, TabIndex, ScrollbarMargin, OverscrollBehavior,
    Perspective, PerspectiveOriginX, PerspectiveOriginY,
    Transform, TransformOriginX, TransformOriginY, TransformOriginZ,
    Transition, Animation, Opacity, PointerEvents, Focus,
    Decorator, MaskImage, FontEffect, Filter, BackdropFilter, BoxShadow, FillImage,
    AlignContent, AlignItems, AlignSelf, FlexBasis, FlexDirection, FlexGrow, FlexShrink, FlexWrap, JustifyContent,
    NavUp, NavRight, NavDown, NavLeft,
    RmlUi_Language, RmlUi_Direction,
    // NumDefinedIds counts the real ids; MaxNumIds sizes arrays such as rule_values_, so the
    // defined ids must stay below 128 or indexing runs past those arrays.
    NumDefinedIds,
    MaxNumIds = 128
};

// Numbered apart from PropertyId, so a shorthand and a longhand can share a value without meaning
// the same property.
enum class ShorthandId : uint8_t {
    Invalid,
    Margin, Padding, BorderWidth, BorderColor, BorderTop, BorderRight, BorderBottom, BorderLeft, Border,
    BorderRadius, Inset, Overflow, Background, Font, Gap, PerspectiveOrigin, TransformOrigin, Flex, FlexFlow, Nav,
    NumDefinedIds,
    MaxNumIds = 0xff
};

} // namespace Rml

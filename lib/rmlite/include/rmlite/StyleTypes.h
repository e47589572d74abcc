/*
 * Scoped enums small enough to store one property keyword in a byte, so a stored index converts
 * straight back to its enum. The underlying value of each enumerator is its position in the list.
 * Inserting or reordering enumerators therefore changes which keyword an already stored index
 * means. Append new keywords only where that is intended.
 */
#pragma once
// Keyword values of the style properties; each value is the keyword's index in its property.

#include <cstdint>

namespace Rml::Style {

// Fourteen keywords, from None at 0 to TableCell at 13.
enum class Display : uint8_t {
    None, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex, Table, InlineTable, TableRow,
    TableRowGroup, TableColumn, TableColumnGroup, TableCell
};
enum class Position : uint8_t { Static, Relative, Absolute, Fixed };
enum class Float : uint8_t { None, Left, Right };
enum class Clear : uint8_t { None, Left, Right, Both };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class Overflow : uint8_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : uint8_t { Visible, Hidden };
enum class FontStyle : uint8_t { Normal, Italic };
// The exception to positional values: these are numeric font weights with Auto at 0. The type
// needs uint16_t because 700 does not fit in a byte.
enum class FontWeight : uint16_t { Auto = 0, Normal = 400, Bold = 700 };
enum class TextAlign : uint8_t { Left, Right, Center, Justify };
enum class TextDecoration : uint8_t { None, Underline, Overline, LineThrough };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
enum class WordBreak : uint8_t { Normal, BreakAll, BreakWord };
enum class Drag : uint8_t { None, Drag, DragDrop, Block, Clone };
enum class TabIndex : uint8_t { None, Auto };
enum class Focus : uint8_t { None, Auto };
enum class PointerEvents : uint8_t { None, Auto };
enum class FlexDirection : uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : uint8_t { Nowrap, Wrap, WrapReverse };
enum class JustifyContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignContent : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly, Stretch };
enum class AlignItems : uint8_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class AlignSelf : uint8_t { Auto, FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class Nav : uint8_t { None, Auto, Horizontal, Vertical };
// Length comes after the nine keywords, at index 9.
enum class VerticalAlign : uint8_t { Baseline, Middle, Sub, Super, TextTop, TextBottom, Top, Center, Bottom, Length };
enum class OverscrollBehavior : uint8_t { Auto, Contain };

} // namespace Rml::Style

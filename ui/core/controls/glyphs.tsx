// Small line glyphs shared by the controls; they take the current text colour.
export type GlyphProps = { className?: string };

/** The common properties of a line glyph's svg element. */
export const lineGlyph = {
  viewBox: '0 0 24 24',
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 2,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
  'aria-hidden': true,
};

export function MagnifierGlyph({ className }: GlyphProps) {
  return (
    <svg {...lineGlyph} className={className}>
      <circle cx="11" cy="11" r="7" />
      <path d="m20 20-3.5-3.5" />
    </svg>
  );
}

export function ChevronDownGlyph({ className }: GlyphProps) {
  return (
    <svg {...lineGlyph} className={className}>
      <path d="m6 9 6 6 6-6" />
    </svg>
  );
}

export function WarningGlyph({ className }: GlyphProps) {
  return (
    <svg {...lineGlyph} className={className}>
      <path d="M10.3 3.9 1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0Z" />
      <path d="M12 9v4M12 17h.01" />
    </svg>
  );
}

export function BubbleGlyph({ className }: GlyphProps) {
  return (
    <svg {...lineGlyph} className={className}>
      <path d="M21 12a8 8 0 0 1-11.6 7.1L4 20l1-4.6A8 8 0 1 1 21 12Z" />
    </svg>
  );
}

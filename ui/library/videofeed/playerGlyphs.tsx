// The video player's control icons, drawn as lines in the current text
// colour like the page's other glyphs (emoji need a font the machine may lack).
import { lineGlyph as line, type GlyphProps } from '../../core/controls/glyphs';

export function PlayGlyph({ className = 'h-4 w-4' }: GlyphProps) {
  return (
    <svg {...line} className={className}>
      <path d="M7 4.5v15l12-7.5z" fill="currentColor" />
    </svg>
  );
}

export function PauseGlyph({ className = 'h-4 w-4' }: GlyphProps) {
  return (
    <svg {...line} className={className}>
      <path d="M8 5v14M16 5v14" strokeWidth={3} />
    </svg>
  );
}

function Speaker() {
  return <path d="M4 9.5h3.5L12 5.5v13l-4.5-4H4z" fill="currentColor" />;
}

export function VolumeGlyph({ className = 'h-4 w-4' }: GlyphProps) {
  return (
    <svg {...line} className={className}>
      <Speaker />
      <path d="M15.5 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11" />
    </svg>
  );
}

export function MutedGlyph({ className = 'h-4 w-4' }: GlyphProps) {
  return (
    <svg {...line} className={className}>
      <Speaker />
      <path d="M16 9.5l5 5M21 9.5l-5 5" />
    </svg>
  );
}

export function PictureInPictureGlyph({ className = 'h-4 w-4' }: GlyphProps) {
  return (
    <svg {...line} className={className}>
      <rect x="3" y="5" width="18" height="14" rx="2" />
      <rect x="12" y="12" width="7" height="5" rx="1" fill="currentColor" stroke="none" />
    </svg>
  );
}

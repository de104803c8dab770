import type { ReactNode } from 'react';

export interface BarButtonProps {
  /** The tooltip, which is also the button's accessible name. */
  title: string;
  onClick(): void;
  /** Shown pressed, in the accent colour. */
  active?: boolean;
  /** The smaller, unfilled button of a bar drawn over a video. */
  bare?: boolean;
  className?: string;
  children: ReactNode;
}

// A button of a toolbar on dark media: the media viewer's, the video feed player's.
export function BarButton({ title, onClick, active, bare, className = '', children }: BarButtonProps) {
  const look = bare
    ? 'h-7 min-w-7 px-1.5 text-white hover:bg-white/20'
    : `h-8 min-w-8 shrink-0 px-2 ${active ? 'bg-[var(--accent)] text-white' : 'bg-white/10 hover:bg-white/20'}`;
  return (
    <button type="button" title={title} aria-label={title} onClick={onClick} className={`flex items-center justify-center rounded text-sm ${look} ${className}`}>
      {children}
    </button>
  );
}

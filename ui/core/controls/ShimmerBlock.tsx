import type { CSSProperties } from 'react';

/** The shared loading placeholder; the caller gives the size and corner radius. */
export function ShimmerBlock({ className = '', style }: { className?: string; style?: CSSProperties }) {
  const classes = ['shimmer-block', ...className.split(/\s+/).filter(Boolean)].join(' ');
  return <div aria-hidden="true" className={classes} style={style} />;
}

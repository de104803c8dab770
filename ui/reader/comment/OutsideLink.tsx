import type { ReactNode } from 'react';
import { httpUrl } from './safeUrl';

interface OutsideLinkProps {
  url: string;
  className?: string;
  children: ReactNode;
}

/**
 * A link to an outside page, opened in the system browser (the shell sends
 * new-window link clicks there), with neither opener nor referrer. An address
 * that is not http(s) is shown as text, never as a link.
 */
export function OutsideLink({ url, className, children }: OutsideLinkProps) {
  const href = httpUrl(url);
  if (!href) return <span className={className}>{children}</span>;
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer" className={className} onClick={(e) => e.stopPropagation()}>
      {children}
    </a>
  );
}

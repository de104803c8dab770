import { Suspense, lazy, type ComponentType, type ReactNode } from 'react';
import { ViewLoadingSkeleton } from '../../core/controls/ViewLoadingSkeleton';
import { viewChunks, type ViewChunkName } from './viewChunks';

/**
 * A lazy component from the view chunk of that name. When the chunk fails to
 * load and the recovery cancels the failure, the loader yields no module; the
 * view then fails with a readable error for the route's error view.
 */
export function lazyView(name: ViewChunkName): ComponentType {
  return lazy(async () => {
    const module = (await viewChunks[name]()) as Record<string, unknown> | undefined;
    const component = module?.[name] as ComponentType | undefined;
    if (!component) throw new Error(`The ${name} page could not be loaded.`);
    return { default: component };
  });
}

/** A lazy route's element, with the loading skeleton while its chunk arrives. */
export function withViewFallback(element: ReactNode) {
  return <Suspense fallback={<ViewLoadingSkeleton />}>{element}</Suspense>;
}

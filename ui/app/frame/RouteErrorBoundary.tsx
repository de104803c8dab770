import { Component, type ReactNode } from 'react';
import { useLocation, type Location } from 'react-router';
import { RouteErrorView } from './RouteErrorView';

interface BoundaryProps {
  location: Location;
  standalone: boolean;
  children: ReactNode;
}

interface BoundaryState {
  error: unknown;
  failed: boolean;
  location: Location;
}

/** Catches what its routes throw while drawing; a move to another location tries them again. */
class LocationErrorBoundary extends Component<BoundaryProps, BoundaryState> {
  state: BoundaryState = { error: null, failed: false, location: this.props.location };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    if (props.location === state.location) return null;
    return { error: null, failed: false, location: props.location };
  }

  render() {
    if (this.state.failed) return <RouteErrorView error={this.state.error} standalone={this.props.standalone} />;
    return this.props.children;
  }
}

/**
 * The error view of the routes inside it: what a page throws is shown in its
 * place (in the frame's main area, or on its own when the frame itself
 * failed) and recorded; the next navigation shows the page again.
 */
export function RouteErrorBoundary({ standalone = false, children }: { standalone?: boolean; children: ReactNode }) {
  const location = useLocation();
  return (
    <LocationErrorBoundary location={location} standalone={standalone}>
      {children}
    </LocationErrorBoundary>
  );
}
